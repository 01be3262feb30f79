// The bench drives as Windows devices: handles on \\.\X:, their
// DeviceIoControl requests, volume information and the drive list.
#include <algorithm>
#include <cstring>
#include <string>

#include "win32/bench_state.h"

namespace {

// 108000 seconds in milliseconds. Capping the seconds before the multiplication keeps the product
// within a DWORD, which 4294968 seconds would already overflow.
constexpr DWORD kMaxTimeoutMs = 108000u * 1000u;

// \\.\X: (any case) gives the letter in upper case, else 0.
char DriveLetterOfDevicePath(const char* path) {
  // The tests run left to right and stop at the first mismatch, so no character past the closing
  // NUL is read. "\\.\d:" gives 'D', while "\\.\d:\" gives 0 because of its trailing backslash.
  if (!path || std::strncmp(path, "\\\\.\\", 4) != 0 || path[4] == '\0' || path[5] != ':' || path[6] != '\0')
    return 0;
  return DriveLetterOfRoot(path + 4);
}

// Lets a handler refuse a request in one statement; BenchDeviceIoControl picks the error up again
// with GetLastError.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Sleeps for a request's latency; false when the time-out strikes first
// (after sleeping the time-out).
bool Take(uint32_t latency_ms, DWORD timeout_ms = INFINITE) {
  // A request without latency passes whatever the time-out, even 0. One that takes exactly as long
  // as the time-out passes too.
  if (latency_ms == 0) return true;
  if (timeout_ms != INFINITE && latency_ms > timeout_ms) {
    Sleep(timeout_ms);
    return false;
  }
  Sleep(latency_ms);
  return true;
}

// Copies what a request needs out of the state, so that the drive can run after the lock is
// released. False means the handle is not one of the bench's, and the outputs are then untouched.
bool FindOpenDevice(HANDLE handle, OpenDevice& device, VirtualDrive*& drive, BenchScsiAddress& address) {
  BenchLock lock;
  BenchState* state = Bench();
  if (!state) return false;
  for (auto& open : state->handles) {
    if (open.first != handle) continue;
    device = open.second;
    drive = device.entry->drive;
    address = device.entry->options.address;
    return true;
  }
  return false;
}

BOOL PassThrough(VirtualDrive& drive, const OpenDevice& device, LPVOID in, DWORD in_size, LPVOID out,
                 DWORD out_size, DWORD& returned, RecordedIoctl& record) {
  // Windows defines this request with both read and write access, so a handle opened for reading
  // alone is refused.
  if (!device.read || !device.write) return Fail(ERROR_ACCESS_DENIED);
  if (!in || in_size < sizeof(SCSI_PASS_THROUGH_DIRECT) || !out || out_size < sizeof(SCSI_PASS_THROUGH_DIRECT))
    return Fail(ERROR_INVALID_PARAMETER);
  SCSI_PASS_THROUGH_DIRECT spt;
  // Works on a copy, because callers may pass one buffer as both in and out and the answer is
  // written over it below.
  std::memcpy(&spt, in, sizeof spt);
  // Recorded before the checks that follow, so a request they refuse can still be inspected.
  record.spt = spt;
  if (spt.Length != sizeof spt) return Fail(ERROR_REVISION_MISMATCH);
  if (spt.CdbLength > 16 || spt.DataIn > SCSI_IOCTL_DATA_UNSPECIFIED) return Fail(ERROR_INVALID_PARAMETER);
  if (spt.DataTransferLength > 0 && !spt.DataBuffer) return Fail(ERROR_INVALID_PARAMETER);
  // Added in 64 bits: an offset of 0xFFFFFFF0 with 32 sense bytes would wrap to 16 in 32 bits and
  // pass.
  if (spt.SenseInfoLength > 0 && uint64_t{spt.SenseInfoOffset} + spt.SenseInfoLength > out_size)
    return Fail(ERROR_INVALID_PARAMETER);
  DataIn direction = spt.DataIn == SCSI_IOCTL_DATA_IN ? DataIn::Yes : DataIn::No;
  ScsiOutcome outcome = drive.Execute(spt.Cdb, spt.CdbLength, static_cast<uint8_t*>(spt.DataBuffer),
                                      spt.DataTransferLength, direction);
  // TimeOutValue is in seconds. 200000 is cut to 108000 and gives 108000000 ms; 0 gives 0 ms,
  // which only a request without latency meets.
  DWORD timeout_ms = std::min<DWORD>(spt.TimeOutValue, kMaxTimeoutMs / 1000) * 1000;
  // Execute has already run at this point, so a time-out withholds the answer but does not undo
  // what the command did.
  if (!Take(outcome.latency_ms, timeout_ms)) return Fail(ERROR_SEM_TIMEOUT);
  if (outcome.win32_error) return Fail(outcome.win32_error);
  auto* answer = static_cast<SCSI_PASS_THROUGH_DIRECT*>(out);
  // With a separate output buffer the request's fields are carried over first; in a shared buffer
  // they are already there.
  if (out != in) std::memcpy(answer, &spt, sizeof spt);
  answer->ScsiStatus = outcome.status;
  answer->DataTransferLength = outcome.transferred;
  UCHAR sense_length = 0;
  // A SCSI error is still a successful call to Windows: it returns TRUE, and the caller has to
  // look at ScsiStatus and the sense data. The sense is cut to the room the caller declared.
  if (outcome.status != kScsiGood)
    sense_length = static_cast<UCHAR>(std::min<size_t>(spt.SenseInfoLength, sizeof outcome.sense));
  if (sense_length) std::memcpy(static_cast<uint8_t*>(out) + spt.SenseInfoOffset, outcome.sense, sense_length);
  answer->SenseInfoLength = sense_length;
  // The count reaches to the end of the sense data: 18 bytes at offset 48 give 66. Without sense
  // data it is the size of the structure.
  returned = sense_length ? spt.SenseInfoOffset + sense_length : sizeof spt;
  return TRUE;
}

BOOL ReadTocIoctl(VirtualDrive& drive, const OpenDevice& device, LPVOID out, DWORD out_size, DWORD& returned) {
  if (!device.read) return Fail(ERROR_ACCESS_DENIED);
  if (!out || out_size < 4) return Fail(ERROR_INSUFFICIENT_BUFFER);
  TDiscTOC toc{};
  ScsiOutcome outcome = drive.ReadTocIoctl(toc);
  // No time-out is passed, so Take cannot fail here and its result is not needed. It comes before
  // the error check, so a failing request costs its latency too.
  Take(outcome.latency_ms);
  if (outcome.win32_error) return Fail(outcome.win32_error);
  // The smallest of three sizes, so neither buffer is overrun: room for 12 bytes and 100
  // transferred copies 12. A short buffer gets the start of the table and no error.
  DWORD length = std::min<DWORD>(out_size, std::min<DWORD>(outcome.transferred, sizeof toc));
  std::memcpy(out, &toc, length);
  returned = length;
  return TRUE;
}

BOOL ReadTocExIoctl(VirtualDrive& drive, const OpenDevice& device, LPVOID in, DWORD in_size, LPVOID out,
                    DWORD out_size, DWORD& returned) {
  if (!device.read) return Fail(ERROR_ACCESS_DENIED);
  if (!in || in_size < sizeof(CDROM_READ_TOC_EX)) return Fail(ERROR_INVALID_PARAMETER);
  if (!out || out_size < MINIMUM_CDROM_READ_TOC_EX_SIZE) return Fail(ERROR_INSUFFICIENT_BUFFER);
  CDROM_READ_TOC_EX request;
  std::memcpy(&request, in, sizeof request);
  // Only the CD-Text format is emulated; it takes no MSF flag and no session.
  if (request.Format != CDROM_READ_TOC_EX_FORMAT_CDTEXT) return Fail(ERROR_INVALID_FUNCTION);
  if (request.Msf || request.SessionTrack != 0) return Fail(ERROR_INVALID_PARAMETER);
  // The drive writes straight into the caller's buffer here, with out_size as its limit.
  ScsiOutcome outcome = drive.ReadCdTextIoctl(static_cast<uint8_t*>(out), out_size);
  Take(outcome.latency_ms);
  if (outcome.win32_error) return Fail(outcome.win32_error);
  returned = outcome.transferred;
  return TRUE;
}

BOOL RawReadIoctl(VirtualDrive& drive, const OpenDevice& device, LPVOID in, DWORD in_size, LPVOID out,
                  DWORD out_size, DWORD& returned, RecordedIoctl& record) {
  if (!device.read) return Fail(ERROR_ACCESS_DENIED);
  if (!in || in_size < sizeof(RAW_READ_INFO)) return Fail(ERROR_INVALID_PARAMETER);
  RAW_READ_INFO info;
  std::memcpy(&info, in, sizeof info);
  // Recorded before the drive runs, so the parameters of a failed read are kept as well.
  record.raw = info;
  // A null buffer goes to the drive with size 0, whatever size the caller gave with it.
  ScsiOutcome outcome =
      drive.RawReadIoctl(static_cast<uint64_t>(info.DiskOffset.QuadPart), info.SectorCount,
                         static_cast<uint32_t>(info.TrackMode), static_cast<uint8_t*>(out), out ? out_size : 0);
  Take(outcome.latency_ms);
  if (outcome.win32_error) return Fail(outcome.win32_error);
  returned = outcome.transferred;
  return TRUE;
}

// CHECK_VERIFY2 needs no access; the count is written when the caller gives room for it.
BOOL CheckVerifyIoctl(VirtualDrive& drive, LPVOID out, DWORD out_size, DWORD& returned) {
  // A null buffer is accepted and leaves the returned count at 0; one that is given must hold a
  // whole ULONG.
  if (out && out_size < sizeof(ULONG)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  uint32_t count = 0;
  ScsiOutcome outcome = drive.CheckVerifyIoctl(count);
  Take(outcome.latency_ms);
  if (outcome.win32_error) return Fail(outcome.win32_error);
  if (out) {
    ULONG answer = count;
    std::memcpy(out, &answer, sizeof answer);
    returned = sizeof answer;
  }
  return TRUE;
}

// Answered from the drive's options alone, so it needs no access rights, no disc and no latency.
BOOL GetAddressIoctl(const BenchScsiAddress& address, LPVOID out, DWORD out_size, DWORD& returned) {
  if (!out || out_size < sizeof(SCSI_ADDRESS)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  SCSI_ADDRESS answer;
  answer.Length = sizeof answer;
  answer.PortNumber = address.port;
  answer.PathId = address.path;
  answer.TargetId = address.target;
  answer.Lun = address.lun;
  std::memcpy(out, &answer, sizeof answer);
  returned = sizeof answer;
  return TRUE;
}

void CopyText(const char* text, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return;
  // strncpy adds no NUL when it cuts the text, so the last byte is set by hand: "Audio CD" in 5
  // bytes becomes "Audi".
  std::strncpy(buffer, text, size - 1);
  buffer[size - 1] = '\0';
}

}  // namespace

HANDLE WINAPI BenchCreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                               DWORD disposition, DWORD flags, HANDLE model) {
  char letter = DriveLetterOfDevicePath(path);
  {
    BenchLock lock;
    BenchState* state = Bench();
    // Paths that name no drive letter, and drive C, go to the system. Other letters are answered
    // here even when the bench has no such drive, so the host's own drives are not opened.
    if (state && letter && letter != 'C') {
      // Recorded before the drive is looked up, with bench_drive false; the flag is set further
      // down once the open has succeeded.
      state->opens.push_back({path, access, share, disposition, flags, false});
      BenchDrive* entry = FindDrive(*state, letter);
      if (!entry) {
        SetLastError(ERROR_FILE_NOT_FOUND);  // no such drive on the bench's machine
        return INVALID_HANDLE_VALUE;
      }
      // A real kernel object as the handle: while it is open its value
      // cannot be one the system hands out for anything else.
      HANDLE token = CreateEventA(nullptr, TRUE, FALSE, nullptr);
      if (!token) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
      }
      // An access of 0 is a valid open that gets neither right. Such a handle still serves the
      // check-verify and address requests, which test for none.
      bool all = (access & (GENERIC_ALL | MAXIMUM_ALLOWED)) != 0;
      bool read = all || (access & (GENERIC_READ | FILE_READ_DATA)) != 0;
      bool write = all || (access & (GENERIC_WRITE | FILE_WRITE_DATA)) != 0;
      state->handles.push_back({token, OpenDevice{entry, read, write}});
      state->opens.back().bench_drive = true;
      SetLastError(ERROR_SUCCESS);
      return token;
    }
  }
  return Real().CreateFileA(path, access, share, security, disposition, flags, model);
}

BOOL WINAPI BenchDeviceIoControl(HANDLE handle, DWORD code, LPVOID in, DWORD in_size, LPVOID out, DWORD out_size,
                                 LPDWORD returned, LPOVERLAPPED overlapped) {
  OpenDevice device;
  VirtualDrive* drive = nullptr;
  BenchScsiAddress address;
  if (!FindOpenDevice(handle, device, drive, address))
    return Real().DeviceIoControl(handle, code, in, in_size, out, out_size, returned, overlapped);
  RecordedIoctl record{};
  record.letter = device.entry->letter;
  record.code = code;
  record.in_size = in_size;
  record.out_size = out_size;
  record.null_out = out == nullptr;
  DWORD count = 0;
  BOOL ok;
  if (overlapped || !returned) {
    ok = Fail(ERROR_INVALID_PARAMETER);  // only synchronous calls with a count are emulated
  } else if (code == IOCTL_SCSI_PASS_THROUGH_DIRECT) {
    ok = PassThrough(*drive, device, in, in_size, out, out_size, count, record);
  } else if (code == IOCTL_CDROM_READ_TOC) {
    ok = ReadTocIoctl(*drive, device, out, out_size, count);
  } else if (code == IOCTL_CDROM_READ_TOC_EX) {
    ok = ReadTocExIoctl(*drive, device, in, in_size, out, out_size, count);
  } else if (code == IOCTL_CDROM_RAW_READ) {
    ok = RawReadIoctl(*drive, device, in, in_size, out, out_size, count, record);
  } else if (code == IOCTL_STORAGE_CHECK_VERIFY2) {
    ok = CheckVerifyIoctl(*drive, out, out_size, count);
  } else if (code == IOCTL_SCSI_GET_ADDRESS) {
    ok = GetAddressIoctl(address, out, out_size, count);
  } else {
    ok = Fail(ERROR_INVALID_FUNCTION);
  }
  // Read at once, before the bookkeeping below makes calls that could change it, and set again at
  // the end.
  DWORD error = GetLastError();
  if (returned) *returned = ok ? count : 0;
  record.result = ok != FALSE;
  record.error = ok ? 0 : error;
  {
    // Recorded once the request is over, so with several threads the list follows the order of
    // completion. The bench may have gone while the drive ran, hence the new lookup.
    BenchLock lock;
    if (Bench()) Bench()->ioctls.push_back(record);
  }
  SetLastError(ok ? ERROR_SUCCESS : error);
  return ok;
}

BOOL WINAPI BenchCloseHandle(HANDLE handle) {
  {
    BenchLock lock;
    BenchState* state = Bench();
    if (state) {
      auto& handles = state->handles;
      auto it = std::find_if(handles.begin(), handles.end(), [&](const auto& open) { return open.first == handle; });
      // Removed before the real close: once the handle is closed the system may give out its value
      // again, and a leftover entry would claim that new handle.
      if (it != handles.end()) handles.erase(it);
    }
  }
  // The bench's own handles are real event objects, so they are closed the same way as the
  // system's.
  return Real().CloseHandle(handle);
}

BOOL WINAPI BenchGetVolumeInformationA(LPCSTR root, LPSTR name, DWORD name_size, LPDWORD serial,
                                       LPDWORD max_component, LPDWORD flags, LPSTR file_system,
                                       DWORD file_system_size) {
  char letter = DriveLetterOfRoot(root);
  VirtualDrive* drive = nullptr;
  bool on_bench = false;
  {
    BenchLock lock;
    BenchState* state = Bench();
    // Decided apart from the drive lookup: a letter without a bench drive fails below and is not
    // passed to the system.
    on_bench = state && letter && letter != 'C';
    BenchDrive* entry = on_bench ? FindDrive(*state, letter) : nullptr;
    if (entry) drive = entry->drive;
  }
  if (!on_bench)
    return Real().GetVolumeInformationA(root, name, name_size, serial, max_component, flags, file_system,
                                        file_system_size);
  if (!drive) return Fail(ERROR_PATH_NOT_FOUND);
  // DriveLetterOfRoot also accepts "X:", and in that case this character is the closing NUL.
  if (root[2] != '\\') return Fail(ERROR_INVALID_NAME);  // the root needs its backslash
  uint32_t disc_serial = 0;
  ScsiOutcome outcome = drive->QueryVolume(disc_serial);
  Take(outcome.latency_ms);
  if (outcome.win32_error) return Fail(outcome.win32_error);
  if (serial) *serial = disc_serial;
  if (max_component) *max_component = 110;
  if (flags) *flags = FILE_CASE_PRESERVED_NAMES | FILE_READ_ONLY_VOLUME;
  CopyText("Audio CD", name, name_size);
  CopyText("CDFS", file_system, file_system_size);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

DWORD WINAPI BenchGetLogicalDriveStringsA(DWORD size, LPSTR buffer) {
  std::string list;
  {
    BenchLock lock;
    BenchState* state = Bench();
    if (!state) return Real().GetLogicalDriveStringsA(size, buffer);
    std::string letters = "C";
    for (auto& entry : state->drives)
      if (entry->drive) letters += entry->letter;
    // The drives stand in the order they were added; the list is given in alphabetical order.
    std::sort(letters.begin(), letters.end());
    for (char letter : letters) {
      list += letter;
      list += ":\\";
      list += '\0';
    }
  }
  DWORD needed = static_cast<DWORD>(list.size());  // without the closing NUL
  // Too small a buffer gives the size needed with the closing NUL, success the length without it.
  // With C, D and E the list is 3 * 4 = 12 characters, so the answers are 13 and 12.
  if (!buffer || size < needed + 1) return needed + 1;
  std::memcpy(buffer, list.data(), list.size());
  buffer[needed] = '\0';
  return needed;
}

UINT WINAPI BenchGetDriveTypeA(LPCSTR root) {
  char letter = DriveLetterOfRoot(root);
  {
    BenchLock lock;
    BenchState* state = Bench();
    if (state && letter) {
      if (FindDrive(*state, letter)) return DRIVE_CDROM;
      // A letter that is neither on the bench nor C is reported as having no root, which keeps the
      // host's other drives out of sight.
      return letter == 'C' ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
    }
  }
  return Real().GetDriveTypeA(root);
}
