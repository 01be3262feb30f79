/*
 * Sends requests to a drive letter's device in two ways: SCSI commands wrapped in a pass-through
 * block, and the CD-ROM class driver's own control codes. Each pass-through call prepares the
 * block, builds the command into it, executes it and then examines the sense area, which only
 * means something because preparation zeroed it. Failures reach the caller through the thread's
 * last error or, for reads, inquiries and small requests, also as DeviceError with the sense left
 * in the caller's block.
 */
#include "device/win32/spti_requests.h"

#include <ntddcdrm.h>

#include <cstring>

#include "common/common.h"
#include "device/command_blocks.h"
#include "device/drive_outcome.h"

// These stop the build if the system headers disagree with the codes and layout expected here.
static_assert(IOCTL_SCSI_PASS_THROUGH_DIRECT == 0x4D014, "pass-through request code");
static_assert(IOCTL_CDROM_READ_TOC == 0x24000, "TOC request code");
static_assert(IOCTL_CDROM_RAW_READ == 0x2403E, "raw read request code");
static_assert(sizeof(RAW_READ_INFO) == 16, "raw read layout");
static_assert(IOCTL_STORAGE_CHECK_VERIFY2 == 0x2D0800, "media change count request code");

namespace {

// The TOC and speed requests ask for sense too, only to tell a drive's unit
// attention from a failure.
constexpr UCHAR kTocSenseLength = 14;
constexpr UCHAR kSetSpeedSenseLength = 14;
constexpr UCHAR kSptiReadSenseLength = 14;
constexpr UCHAR kWin32ReadSenseLength = 24;

// The tests stop at the first mismatch, so an empty name is not read past its terminator. "d:"
// passes; a name with anything after the colon does not.
bool IsDriveName(const char* name) {
  if (!name) return false;
  char letter = AsciiUpper(name[0]);
  return letter >= 'A' && letter <= 'Z' && name[1] == ':' && name[2] == '\0';
}

// The key is the low half of sense byte 2; the mask drops the flag bits above it, so 0x26 gives 6,
// unit attention.
uint8_t SenseKeyOf(const TSPTIRequest& request) { return request.SenseBuf[2] & 0x0F; }

// A request the transport carried: false, with the last error set, when the
// drive ended it with CHECK CONDITION. Unit attention becomes the system's
// "media changed", anything else an I/O error, so that callers judge these
// requests by the error code alone.
bool Answered(const TSPTIRequest& request) {
  // Both are needed for success: a bad status may come without sense, and sense may come with a
  // status of 0.
  if (request.Spt.ScsiStatus == 0 && request.SenseBuf[0] == 0) return true;
  SetLastError(SenseKeyOf(request) == kSenseUnitAttention ? ERROR_MEDIA_CHANGED : ERROR_IO_DEVICE);
  return false;
}

}  // namespace

// Call this before building the command: it wipes the whole block, including the command bytes and
// CdbLength, which the caller fills in afterwards.
void PrepareRequest(TSPTIRequest& request, UCHAR sense_length, ULONG transfer_length, void* buffer) {
  ZeroMemory(&request, sizeof request);
  SCSI_PASS_THROUGH_DIRECT& spt = request.Spt;
  spt.Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
  spt.SenseInfoLength = sense_length;
  spt.DataIn = SCSI_IOCTL_DATA_IN;
  spt.DataTransferLength = transfer_length;
  spt.TimeOutValue = kSptiTimeoutSeconds;
  spt.DataBuffer = buffer;
  // The driver counts this offset from the start of the block, so it has to follow the real
  // layout, which differs between 32-bit and 64-bit builds.
  spt.SenseInfoOffset = offsetof(TSPTIRequest, SenseBuf);
}

HANDLE OpenCDDevice(const char* drive_name, DWORD desired_access) {
  if (!IsDriveName(drive_name)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  char path[] = "\\\\.\\X:";
  // Index 4 is the X, after two backslashes, a dot and a backslash.
  path[4] = AsciiUpper(drive_name[0]);
  return CreateFileA(path, desired_access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// True means only that the system carried the request; the drive may still have refused the
// command, so callers must look at the status or sense as well.
bool SptiExecute(HANDLE device, TSPTIRequest& request) {
  DWORD returned = 0;
  return DeviceIoControl(device, IOCTL_SCSI_PASS_THROUGH_DIRECT, &request, sizeof request, &request,
                         sizeof request, &returned, nullptr) != FALSE;
}

bool SptiReadTOC(HANDLE device, TDiscTOC& toc) {
  TSPTIRequest request;
  PrepareRequest(request, kTocSenseLength, sizeof toc, &toc);
  request.Spt.CdbLength = BuildReadTOC(request.Spt.Cdb, true, kTocAllocationLength);
  // Answered runs only after a carried request, so a transport failure keeps the last error the
  // system set.
  return SptiExecute(device, request) && Answered(request);
}

bool SptiSetSpeed(HANDLE device, uint16_t read_speed) {
  TSPTIRequest request;
  // The command moves no data, hence the zero length and null buffer.
  PrepareRequest(request, kSetSpeedSenseLength, 0, nullptr);
  request.Spt.CdbLength = BuildSetCDSpeed(request.Spt.Cdb, read_speed, 0);
  return SptiExecute(device, request) && Answered(request);
}

TSptiOutcome SptiReadOnce(HANDLE device, TSptiReadKind kind, uint8_t command_style, uint32_t lba, uint32_t count,
                          void* buffer, uint32_t buffer_bytes, TSPTIRequest& request, bool* refused, bool with_c2) {
  bool streaming = kind == TSptiReadKind::CdromStream;
  uint8_t style = streaming ? kCommandStyleReadCD : command_style;
  UCHAR sense_length = streaming ? kWin32ReadSenseLength : kSptiReadSenseLength;
  // Assumed refused until the checks pass, so both early returns report it; it is cleared just
  // before the request is sent.
  if (refused) *refused = true;
  PrepareRequest(request, sense_length, buffer_bytes, buffer);
  request.Spt.CdbLength = BuildReadCommand(request.Spt.Cdb, style, lba, count, with_c2);
  // A length of 0 is the builder's sign that the style has no command for this read.
  if (request.Spt.CdbLength == 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return TSptiOutcome::TransportFailed;
  }
  // A drive told to read more than the buffer holds would write past it.
  if (uint64_t{count} * ReadSectorBytes(with_c2) > buffer_bytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TSptiOutcome::TransportFailed;
  }
  if (refused) *refused = false;
  if (!SptiExecute(device, request)) return TSptiOutcome::TransportFailed;
  if (request.SenseBuf[0] == 0) return TSptiOutcome::Success;
  if (streaming) {
    // The buffer holds no new audio: fail like the transport would.
    uint8_t key = SenseKeyOf(request);
    SetLastError(key == kSenseNotReady        ? ERROR_NOT_READY
                 : key == kSenseUnitAttention ? ERROR_MEDIA_CHANGED
                                              : ERROR_IO_DEVICE);
    return TSptiOutcome::TransportFailed;
  }
  // The last error is not set on this path; the caller has to read the sense in request.
  return TSptiOutcome::DeviceError;
}

// Unlike the TOC and speed requests, this hands sense back as DeviceError, because the caller owns
// the block and can read it.
TSptiOutcome SptiInquiry(HANDLE device, uint8_t data[36], TSPTIRequest& request) {
  PrepareRequest(request, kSptiReadSenseLength, kInquiryLength, data);
  request.Spt.CdbLength = BuildInquiry(request.Spt.Cdb);
  if (!SptiExecute(device, request)) return TSptiOutcome::TransportFailed;
  return request.SenseBuf[0] == 0 ? TSptiOutcome::Success : TSptiOutcome::DeviceError;
}

TSptiOutcome SptiSmallRequest(HANDLE device, const uint8_t* cdb, uint8_t cdb_length, uint8_t* data, uint16_t length,
                              TSPTIRequest& request) {
  PrepareRequest(request, kSptiReadSenseLength, length, data);
  if (cdb_length > sizeof request.Spt.Cdb) return TSptiOutcome::TransportFailed;
  // The block was zeroed, so command bytes beyond cdb_length stay 0.
  std::memcpy(request.Spt.Cdb, cdb, cdb_length);
  request.Spt.CdbLength = cdb_length;
  if (!SptiExecute(device, request)) return TSptiOutcome::TransportFailed;
  return request.SenseBuf[0] == 0 ? TSptiOutcome::Success : TSptiOutcome::DeviceError;
}

// The class driver builds the command itself, so there is no sense to examine and the last error
// is the only account of a failure.
bool CdromReadTOC(HANDLE device, TDiscTOC& toc) {
  DWORD returned = 0;
  return DeviceIoControl(device, IOCTL_CDROM_READ_TOC, nullptr, 0, &toc, sizeof toc, &returned, nullptr) !=
         FALSE;
}

bool CdromRawRead(HANDLE device, uint32_t lba, uint32_t count, void* buffer) {
  uint64_t bytes = uint64_t{count} * kSectorBytes;
  // The system call takes a 32-bit length. At 2352 bytes a sector, 1,826,091 sectors still fit;
  // one more is turned down here instead of being cut short by the cast below.
  if (bytes > MAXDWORD) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  RAW_READ_INFO info;
  ZeroMemory(&info, sizeof info);
  // The driver expects the position in 2048-byte units even for audio, while the data comes as
  // 2352 bytes a sector: lba 150 gives offset 307200.
  uint32_t offset = lba * 2048u;  // counted in 2048-byte sectors, in 32 bits
  info.DiskOffset.QuadPart = offset;
  info.SectorCount = count;
  info.TrackMode = CDDA;
  DWORD returned = 0;
  return DeviceIoControl(device, IOCTL_CDROM_RAW_READ, &info, sizeof info, buffer, static_cast<DWORD>(bytes),
                         &returned, nullptr) != FALSE;
}

// count is written only on success, so after a failure the caller still has its earlier value.
bool CdromMediaChangeCount(HANDLE device, uint32_t& count) {
  ULONG changes = 0;
  DWORD returned = 0;
  if (!DeviceIoControl(device, IOCTL_STORAGE_CHECK_VERIFY2, nullptr, 0, &changes, sizeof changes, &returned,
                       nullptr))
    return false;
  // A driver that gives no count tells nothing by it.
  if (returned < sizeof changes) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  count = changes;
  return true;
}
