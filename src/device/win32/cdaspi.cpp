#include "device/win32/cdaspi.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "device/command_blocks.h"

TAspiSupportInfoEntry AspiSupportInfo = LoadAspi;
TAspiSendCommandEntry AspiSendCommand = nullptr;
DWORD AspiWaitLimitMs = 30000;
const HANDLE kAspiEventPerRequest = INVALID_HANDLE_VALUE;

namespace {

constexpr uint8_t SS_NO_RESOURCES = 0xE5;

HMODULE g_library = nullptr;
// Requests sent and not seen to complete, from any thread: those still
// awaited (a reader that Stop gave up on may still wait for one) and those
// abandoned. While there is any, the manager may still run code of its own
// for them, so its library must stay loaded.
std::atomic<unsigned> g_requests_with_manager{0};

DWORD __cdecl NoManager() { return kAspiNoManagerInfo; }

// The folder of a module's file with a final backslash, or empty.
std::string FolderOf(HMODULE module) {
  char path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

std::string SystemFolder() {
  char path[MAX_PATH] = {};
  UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::string(path, length) + "\\";
}

// Loads the manager by its full path, so that the current directory and PATH
// are never searched for it: a wnaspi32.dll planted beside a file the user
// opens would otherwise run inside the player. Where the system has the safe
// search flags, the manager's own imports are looked for only beside it and
// in the system folder too.
HMODULE LoadManagerFrom(const std::string& folder) {
  if (folder.empty()) return nullptr;
  std::string path = folder + kAspiManagerFile;
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  bool safe_flags = kernel && GetProcAddress(kernel, "AddDllDirectory");
  DWORD flags = safe_flags ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32
                           : LOAD_WITH_ALTERED_SEARCH_PATH;
  return LoadLibraryExA(path.c_str(), nullptr, flags);
}

// Waits until the manager has written a final SRB_Status, by the event when
// there is one, else by polling; false when AspiWaitLimitMs passes first.
bool WaitForCompletion(SRB_ExecSCSICmd* srb, HANDLE event) {
  // Written by the manager's thread.
  volatile uint8_t* status = &srb->SRB_Status;
  DWORD start = GetTickCount();
  for (;;) {
    if (*status != SS_PENDING) {
      std::atomic_thread_fence(std::memory_order_acquire);  // the data came before the status
      return true;
    }
    DWORD waited = GetTickCount() - start;
    if (waited >= AspiWaitLimitMs) return false;
    if (event) {
      // A signal with the status still pending is a stale one: wait on.
      if (WaitForSingleObject(event, AspiWaitLimitMs - waited) == WAIT_FAILED) event = nullptr;
    } else {
      Sleep(10);
    }
  }
}

// Fills srb, zeroed first, for one SC_EXEC_SCSI_CMD.
void FillRequest(SRB_ExecSCSICmd& srb, TAspiTarget device, const uint8_t cdb[16], uint8_t cdb_length,
                 uint8_t* buffer, uint32_t length) {
  std::memset(&srb, 0, sizeof srb);
  srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
  srb.SRB_HaId = device.adapter;
  srb.SRB_Flags = SRB_DIR_IN;
  srb.SRB_Target = device.target;
  srb.SRB_Lun = 0;
  srb.SRB_BufLen = length;
  srb.SRB_BufPointer = buffer;
  srb.SRB_SenseLen = SENSE_LEN;
  srb.SRB_CDBLen = cdb_length;
  std::memcpy(srb.CDBByte, cdb, sizeof srb.CDBByte);
}

// Sends a filled srb and copies out what it came to.
TAspiResult Execute(SRB_ExecSCSICmd& srb, HANDLE event) {
  TAspiResult result;
  if (!AspiExecute(&srb, event)) {
    result.abandoned = true;
    return result;
  }
  result.status = srb.SRB_Status;
  std::memcpy(result.sense, srb.SenseArea, sizeof result.sense);
  return result;
}

// One SC_EXEC_SCSI_CMD on an SRB of its own, which is leaked when the
// request never completes.
TAspiResult SendRequest(TAspiTarget device, const uint8_t cdb[16], uint8_t cdb_length, uint8_t* buffer,
                        uint32_t length, HANDLE event) {
  auto* srb = new (std::nothrow) SRB_ExecSCSICmd;
  if (!srb) {
    TAspiResult result;
    result.status = SS_NO_RESOURCES;
    return result;
  }
  FillRequest(*srb, device, cdb, cdb_length, buffer, length);
  TAspiResult result = Execute(*srb, event);
  if (!result.abandoned) delete srb;  // else the manager owns it now
  return result;
}

// The read command for a request, or length 0 when it must not be sent: no
// command for the style, or more sectors than the buffer holds (the drive
// would write past it).
uint8_t ReadCommand(uint8_t cdb[16], uint8_t command_style, uint32_t lba, uint32_t count, uint32_t buffer_bytes,
                    bool with_c2) {
  if (uint64_t{count} * ReadSectorBytes(with_c2) > buffer_bytes) return 0;
  return BuildReadCommand(cdb, command_style, lba, count, with_c2);
}

TAspiResult Refused() {
  TAspiResult result;
  result.status = SS_INVALID_SRB;
  return result;
}

}  // namespace

DWORD __cdecl LoadAspi() {
  AspiSupportInfo = NoManager;
  AspiSendCommand = nullptr;
  g_library = LoadManagerFrom(FolderOf(nullptr));
  if (!g_library) g_library = LoadManagerFrom(SystemFolder());
  if (g_library) {
    FARPROC info = GetProcAddress(g_library, "GetASPI32SupportInfo");
    FARPROC send = GetProcAddress(g_library, "SendASPI32Command");
    if (info) AspiSupportInfo = reinterpret_cast<TAspiSupportInfoEntry>(reinterpret_cast<void*>(info));
    AspiSendCommand = reinterpret_cast<TAspiSendCommandEntry>(reinterpret_cast<void*>(send));
  }
  return AspiSupportInfo();
}

void UnloadAspi() {
  if (!g_library) return;
  // Left loaded for good otherwise: nobody could free it once they are done.
  if (g_requests_with_manager == 0) FreeLibrary(g_library);
  g_library = nullptr;
  AspiSupportInfo = LoadAspi;
  AspiSendCommand = nullptr;
}

bool AspiIsUsable() { return AspiSupportStatus(AspiSupportInfo()) == SS_COMP && AspiSendCommand; }

bool AspiExecute(SRB_ExecSCSICmd* srb, HANDLE event) {
  bool own_event = event == kAspiEventPerRequest;
  if (own_event) event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (event) {
    srb->SRB_Flags |= SRB_EVENT_NOTIFY;
    srb->SRB_PostProc = event;
  }
  bool finished = true;
  if (!AspiSendCommand) {
    // A library without the command entry cannot carry a request.
    srb->SRB_Status = SS_NO_ASPI;
  } else {
    // Counted before the send: the manager may complete it on its own thread
    // before the call returns.
    ++g_requests_with_manager;
    if (AspiSendCommand(srb) == SS_PENDING) finished = WaitForCompletion(srb, event);
    if (finished) --g_requests_with_manager;
  }
  // A manager that may still signal the event keeps it: closing would let
  // the handle value be reused for something else.
  if (own_event && event && finished) CloseHandle(event);
  return finished;
}

TAspiResult AspiReadTOC(TAspiTarget device, TDiscTOC& toc) {
  uint8_t cdb[16];
  uint8_t length = BuildReadTOC(cdb, true, kTocAllocationLength);
  auto* answer = new (std::nothrow) TDiscTOC;
  if (!answer) {
    TAspiResult result;
    result.status = SS_NO_RESOURCES;
    return result;
  }
  std::memset(answer, 0, sizeof *answer);
  TAspiResult result = SendRequest(device, cdb, length, reinterpret_cast<uint8_t*>(answer), sizeof *answer,
                                   kAspiEventPerRequest);
  if (result.abandoned) return result;  // answer stays allocated for the manager
  if (result.status == SS_COMP) toc = *answer;
  delete answer;
  return result;
}

TAspiResult AspiSetSpeed(TAspiTarget device, uint16_t read_speed) {
  uint8_t cdb[16];
  uint8_t length = BuildSetCDSpeed(cdb, read_speed, 0);
  return SendRequest(device, cdb, length, nullptr, 0, kAspiEventPerRequest);
}

TDriveOutcome AspiOutcome(const TAspiResult& result) {
  TDriveOutcome outcome;
  outcome.aspi_status = result.status;
  TakeSense(outcome, result.sense, sizeof result.sense);
  if (result.abandoned)
    outcome.result = TDriveResult::Abandoned;
  else if (result.status == SS_ERR)
    outcome.result = TDriveResult::Sense;
  else if (result.status != SS_COMP)
    outcome.result = TDriveResult::AspiStatus;
  return outcome;
}

TAspiResult AspiReadOnce(SRB_ExecSCSICmd& srb, TAspiTarget device, uint8_t command_style, uint32_t lba,
                         uint32_t count, uint8_t* buffer, uint32_t buffer_bytes, HANDLE event, bool with_c2) {
  uint8_t cdb[16];
  uint8_t length = ReadCommand(cdb, command_style, lba, count, buffer_bytes, with_c2);
  if (length == 0) return Refused();
  FillRequest(srb, device, cdb, length, buffer, buffer_bytes);
  return Execute(srb, event);
}

TAspiResult AspiSmallRequest(TAspiTarget device, const uint8_t* cdb, uint8_t cdb_length, uint8_t* buffer,
                             uint16_t length) {
  uint8_t own[16] = {};
  std::memcpy(own, cdb, cdb_length < sizeof own ? cdb_length : sizeof own);
  return SendRequest(device, own, cdb_length, buffer, length, kAspiEventPerRequest);
}

TAspiResult AspiInquiry(TAspiTarget device, uint8_t* buffer) {
  uint8_t cdb[16];
  uint8_t length = BuildInquiry(cdb);
  return SendRequest(device, cdb, length, buffer, kInquiryLength, kAspiEventPerRequest);
}
