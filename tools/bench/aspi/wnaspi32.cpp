// The bench's ASPI manager stand-in; see aspi_standin.h. SRBs are read and
// written at the byte offsets of the published 32-bit layout, not through the
// plug-in's own record declarations, so a layout mistake on either side shows.
#include <windows.h>

#include <cstring>

#include "aspi_standin.h"

// GetPointer copies sizeof(void*) bytes out of a four-byte SRB field; with wider pointers it would
// take in the sense and CDB lengths that follow the buffer address.
static_assert(sizeof(void*) == 4, "the ASPI for Win32 layout is a 32-bit one");

namespace {

// SRB byte offsets.
constexpr unsigned kCmd = 0, kStatus = 1, kHaId = 2, kFlags = 3;
constexpr unsigned kHaCount = 8, kHaScsiId = 9, kHaManagerId = 10, kHaIdentifier = 26, kHaUnique = 42;
constexpr unsigned kTarget = 8, kLun = 9, kBufLen = 12, kBufPointer = 16, kSenseLen = 20, kCdbLen = 21;
constexpr unsigned kPostProc = 24, kCdb = 48, kSenseArea = 64;
constexpr unsigned kSenseAreaSize = 16;

constexpr uint8_t kHaInquiry = 0x00, kExecScsiCmd = 0x02;
constexpr uint8_t kPending = 0x00, kComplete = 0x01, kError = 0x04;
constexpr uint8_t kInvalidCmd = 0x80, kInvalidHa = 0x81, kNoDevice = 0x82, kInvalidSrb = 0xE0;
constexpr uint8_t kBufferAlign = 0xE1, kNoResources = 0xE5, kBufferTooBig = 0xE6;
constexpr uint8_t kDirIn = 0x08, kEventNotify = 0x40;

// Held while g_config or the log is read or changed. g_in_flight stays outside it and is counted
// with interlocked operations.
CRITICAL_SECTION g_lock;
BenchAspiConfig g_config;  // zero: no usable manager until configured
LONG g_in_flight = 0;      // requests completing on their own threads
// Allocated once at process attach with room for BENCH_ASPI_LOG_LIMIT records. If that allocation
// failed it stays null, Record logs nothing and the count stays 0.
BenchAspiRecord* g_log = nullptr;
uint32_t g_log_count = 0;

// Copies bytes instead of casting, so the SRB may lie at any address.
uint32_t Get32(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, 4);
  return value;
}

void* GetPointer(const uint8_t* at) {
  void* value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// Holds g_lock for a scope, so early returns release it too. Device handlers run outside such a
// scope: a slow command does not hold up other callers.
class Lock {
 public:
  Lock() { EnterCriticalSection(&g_lock); }
  ~Lock() { LeaveCriticalSection(&g_lock); }
};

// Logs the SRB as sent; the index to complete the record with, or -1 when
// the log is full.
int Record(const uint8_t* srb, uint32_t length) {
  Lock lock;
  // The caller's length is at most 80, the size of the record's SRB area.
  if (!g_log || g_log_count >= BENCH_ASPI_LOG_LIMIT) return -1;
  BenchAspiRecord& r = g_log[g_log_count];
  // After BenchAspiClearRequests a slot still holds an older record, and a short SRB fills only
  // its first 4 or 60 bytes.
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.srb, srb, length);
  r.srb_length = length;
  return static_cast<int>(g_log_count++);
}

// Drops the result when the request was not logged (-1) or its index is no longer below the count
// because the log was cleared meanwhile.
void RecordReturn(int index, uint32_t returned) {
  Lock lock;
  if (index >= 0 && static_cast<uint32_t>(index) < g_log_count) g_log[index].returned = returned;
}

// Fills the answer fields only; the status is returned and SendASPI32Command stores it.
uint8_t AnswerAdapterInquiry(uint8_t* srb) {
  Lock lock;
  uint8_t adapter = srb[kHaId];
  if (adapter >= g_config.adapter_count) return kInvalidHa;
  const BenchAspiAdapter& a = g_config.adapters[adapter];
  srb[kHaCount] = g_config.reported_adapters;
  srb[kHaScsiId] = a.scsi_id;
  // Both names fill their 16-byte fields exactly, padded with blanks and without a terminator.
  std::memcpy(srb + kHaManagerId, "ASPI for WIN32  ", 16);
  std::memcpy(srb + kHaIdentifier, "Vantrel bench   ", 16);
  std::memset(srb + kHaUnique, 0, 16);
  srb[kHaUnique + 0] = static_cast<uint8_t>(a.alignment_mask);
  srb[kHaUnique + 1] = static_cast<uint8_t>(a.alignment_mask >> 8);
  srb[kHaUnique + 3] = a.max_targets;
  // Lowest byte first: a limit of 0x00010000 is stored as 00 00 01 00.
  for (int byte = 0; byte < 4; ++byte) srb[kHaUnique + 4 + byte] = static_cast<uint8_t>(a.max_transfer >> (8 * byte));
  return kComplete;
}

// The device an execute request is for, checked as a manager checks it; 0
// when it is fine, else the status to end it with.
uint8_t FindDevice(const uint8_t* srb, BenchAspiDevice& device) {
  Lock lock;
  uint8_t adapter = srb[kHaId];
  if (adapter >= g_config.adapter_count) return kInvalidHa;
  uint32_t length = Get32(srb + kBufLen);
  uintptr_t buffer = reinterpret_cast<uintptr_t>(GetPointer(srb + kBufPointer));
  // A CDB has 1 to 16 bytes because its area at offset 48 ends where the sense area starts at 64.
  // A null buffer is accepted only with length 0.
  if (srb[kCdbLen] == 0 || srb[kCdbLen] > 16 || (length > 0 && buffer == 0)) return kInvalidSrb;
  // The mask has the address bits that must be zero: with mask 3, a buffer at 0x1002 is refused
  // and one at 0x1004 passes.
  if (length > 0 && (buffer & g_config.adapters[adapter].alignment_mask) != 0) return kBufferAlign;
  if (length > g_config.adapters[adapter].max_transfer) return kBufferTooBig;
  if (srb[kLun] != 0) return kNoDevice;
  for (uint32_t i = 0; i < g_config.device_count; ++i) {
    const BenchAspiDevice& d = g_config.devices[i];
    if (d.adapter == adapter && d.target == srb[kTarget]) {
      // Copied out so that the handler can run after the lock is released.
      device = d;
      return 0;
    }
  }
  return kNoDevice;
}

// Runs the command on the device; sense and data go straight into the SRB's
// areas, the status is only returned.
uint8_t RunCommand(uint8_t* srb, const BenchAspiDevice& device, uint32_t& latency_ms) {
  BenchAspiCommand command;
  std::memset(&command, 0, sizeof command);
  command.cdb = srb + kCdb;
  command.cdb_length = srb[kCdbLen];
  command.buffer = static_cast<uint8_t*>(GetPointer(srb + kBufPointer));
  command.buffer_length = Get32(srb + kBufLen);
  command.data_in = (srb[kFlags] & kDirIn) != 0;
  uint8_t status;
  if (device.handler) {
    status = device.handler(device.context, &command);
  } else if (command.cdb[0] == 0x12 && command.buffer) {
    // An INQUIRY gets at most the 36 bytes the device has, and fewer when the buffer is shorter.
    uint32_t n = command.buffer_length < 36 ? command.buffer_length : 36;
    std::memcpy(command.buffer, device.inquiry, n);
    status = kComplete;
  } else {
    command.sense[0] = 0x70;
    command.sense[2] = 0x05;
    // Additional length: the 10 bytes that follow the first 8 make up the 18 bytes of sense.
    command.sense[7] = 10;
    command.sense[12] = 0x20;
    status = kError;
  }
  if (status == kError) {
    // Takes the smaller of the caller's sense length and the 16-byte area: 14 copies 14 bytes, 18
    // copies 16, so nothing is written past the 80-byte SRB.
    uint32_t n = srb[kSenseLen] < kSenseAreaSize ? srb[kSenseLen] : kSenseAreaSize;
    std::memcpy(srb + kSenseArea, command.sense, n);
  }
  latency_ms = command.latency_ms;
  return status;
}

void Finish(uint8_t* srb, uint8_t status) {
  // The status goes last: a caller polling it may read the data at once.
  MemoryBarrier();
  *reinterpret_cast<volatile uint8_t*>(srb + kStatus) = status;
  if (srb[kFlags] & kEventNotify) SetEvent(static_cast<HANDLE>(GetPointer(srb + kPostProc)));
}

// What Execute hands to the completing thread, on the heap because Execute returns before the
// thread is done. The SRB is not copied: it must stay valid until its completion.
struct LaterRequest {
  uint8_t* srb;
  BenchAspiDevice device;
  uint32_t delay_ms;
  HMODULE self;
};

DWORD WINAPI CompleteLater(void* parameter) {
  LaterRequest request = *static_cast<LaterRequest*>(parameter);
  // Freed right after the copy, since FreeLibraryAndExitThread at the end does not return.
  HeapFree(GetProcessHeap(), 0, parameter);
  Sleep(request.delay_ms);
  uint32_t latency_ms = 0;
  uint8_t status = RunCommand(request.srb, request.device, latency_ms);
  Sleep(latency_ms);
  Finish(request.srb, status);
  // Counted down only after the handler has run and the SRB is finished, because
  // BenchAspiConfigure takes zero to mean that the old handlers are out of use.
  InterlockedDecrement(&g_in_flight);
  // The reference taken for this thread keeps the code here until it is out.
  FreeLibraryAndExitThread(request.self, 0);
}

// Ends a request in one of three ways: refused or completed here with its final status, handed to
// a thread, or left pending for good. The value returned is what SendASPI32Command returns.
uint32_t Execute(uint8_t* srb) {
  BenchAspiDevice device;
  uint8_t refused = FindDevice(srb, device);
  if (refused) {
    srb[kStatus] = refused;
    return refused;
  }
  int completion;
  uint32_t later_delay_ms;
  {
    // Held just long enough to copy the two settings; the command and the sleeps below run without
    // it.
    Lock lock;
    completion = g_config.completion;
    later_delay_ms = g_config.later_delay_ms;
  }
  if (completion == BENCH_ASPI_NEVER) return kPending;
  if (completion == BENCH_ASPI_AT_ONCE) {
    uint32_t latency_ms = 0;
    uint8_t status = RunCommand(srb, device, latency_ms);
    Sleep(latency_ms);
    // Goes through Finish as well, so the event is signalled even for a request that completes
    // within the call.
    Finish(srb, status);
    return status;
  }
  HMODULE self = nullptr;
  // Without the flag that leaves the count unchanged, this call adds a reference to the DLL. The
  // host may then unload it while the thread still runs its code.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&CompleteLater),
                          &self)) {
    srb[kStatus] = kNoResources;
    return kNoResources;
  }
  auto* request = static_cast<LaterRequest*>(HeapAlloc(GetProcessHeap(), 0, sizeof(LaterRequest)));
  HANDLE thread = nullptr;
  if (request) {
    *request = LaterRequest{srb, device, later_delay_ms, self};
    // Counted before the thread exists: it could finish and count down before CreateThread
    // returns. A failed start takes the count back.
    InterlockedIncrement(&g_in_flight);
    thread = CreateThread(nullptr, 0, CompleteLater, request, 0, nullptr);
    if (!thread) InterlockedDecrement(&g_in_flight);
  }
  // Without a thread nobody else owns the request and the module reference, so both are given back
  // here.
  if (!thread) {
    if (request) HeapFree(GetProcessHeap(), 0, request);
    FreeLibrary(self);
    srb[kStatus] = kNoResources;
    return kNoResources;
  }
  // Closes only the handle; the thread runs on and releases its own module reference.
  CloseHandle(thread);
  return kPending;
}

}  // namespace

extern "C" {

// Status 0x01 with two adapters gives 0x0102.
__declspec(dllexport) DWORD __cdecl GetASPI32SupportInfo() {
  Lock lock;
  return static_cast<DWORD>(g_config.support_status) << 8 | g_config.reported_adapters;
}

__declspec(dllexport) DWORD __cdecl SendASPI32Command(void* srb_address) {
  auto* srb = static_cast<uint8_t*>(srb_address);
  if (!srb) return kInvalidSrb;
  // The length depends on the command byte alone, so an unknown command has just its first 4 bytes
  // read.
  uint32_t length = srb[kCmd] == kHaInquiry ? 60 : srb[kCmd] == kExecScsiCmd ? 80 : 4;
  int index = Record(srb, length);  // as sent, before any answer lands in it
  uint32_t result;
  if (srb[kCmd] == kHaInquiry) {
    result = srb[kStatus] = AnswerAdapterInquiry(srb);
  } else if (srb[kCmd] == kExecScsiCmd) {
    result = Execute(srb);
  } else {
    result = srb[kStatus] = kInvalidCmd;
  }
  // This is the value of the call itself: a request completed later stays recorded as kPending,
  // whatever its final status.
  RecordReturn(index, result);
  return result;
}

// Waits in steps of 5 ms, for about 10 seconds at most, then replaces the configuration in any
// case. A null config zeroes it: no adapters, so every inquiry ends with kInvalidHa.
__declspec(dllexport) void BenchAspiConfigure(const BenchAspiConfig* config) {
  // Requests still completing use the old devices' handlers.
  for (int waited = 0; g_in_flight > 0 && waited < 10000; waited += 5) Sleep(5);
  Lock lock;
  if (config)
    g_config = *config;
  else
    std::memset(&g_config, 0, sizeof g_config);
}

__declspec(dllexport) uint32_t BenchAspiRequestCount() {
  Lock lock;
  return g_log_count;
}

// Returns 0 and leaves the record alone for an index past the end or a null record.
__declspec(dllexport) int BenchAspiRequest(uint32_t index, BenchAspiRecord* record) {
  Lock lock;
  if (index >= g_log_count || !record) return 0;
  *record = g_log[index];
  return 1;
}

// Only the count goes back; the memory is kept and Record clears each slot when it is used again.
__declspec(dllexport) void BenchAspiClearRequests() {
  Lock lock;
  g_log_count = 0;
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // The lock has to exist before any export runs, as each of them that touches the configuration
    // or the log enters it.
    InitializeCriticalSection(&g_lock);
    g_log = static_cast<BenchAspiRecord*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY,
                                                    sizeof(BenchAspiRecord) * BENCH_ASPI_LOG_LIMIT));
  } else if (reason == DLL_PROCESS_DETACH) {
    HeapFree(GetProcessHeap(), 0, g_log);
    g_log = nullptr;
    DeleteCriticalSection(&g_lock);
  }
  return TRUE;
}
