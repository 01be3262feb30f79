// Device access through the drive letter's device: the SCSI pass-through
// request (the "SPTI" interface, and the streaming reads of the "Win32"
// interface) and the CD-ROM class driver's own TOC and raw-read requests.
// Every call is synchronous on the caller's thread; one thread uses a handle
// at a time.
#pragma once

#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include <cstddef>
#include <cstdint>

#include "device/toc.h"

constexpr uint32_t kSptiSenseSize = 32;
constexpr ULONG kSptiTimeoutSeconds = 5;

// The pass-through block: the system's request structure, a filler and the
// sense area the driver fills. 80 bytes with the sense at 48 in a 32-bit
// build; in a 64-bit build the structure is larger and the sense follows it.
struct TSPTIRequest {
  SCSI_PASS_THROUGH_DIRECT Spt;
  ULONG Filler;
  UCHAR SenseBuf[kSptiSenseSize];
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT) == 44, "pass-through layout");
static_assert(offsetof(TSPTIRequest, SenseBuf) == 48, "pass-through layout");
static_assert(sizeof(TSPTIRequest) == 80, "pass-through layout");
#endif

// How one pass-through request ended.
enum class TSptiOutcome {
  Success,
  TransportFailed,  // DeviceIoControl failed: the thread's last error says why
  DeviceError,      // the drive returned sense data (sense byte 0 not 0)
};

// Which sector read: the SPTI interface's (the drive's command style, 14
// bytes of sense; sense data gives DeviceError), or the Win32 interface's
// streaming read (READ CD whatever the style, 24 bytes of sense). The
// streaming read reports every failure as TransportFailed: sense data leaves
// no audio in the buffer, so it fails too, with the last error
// ERROR_NOT_READY for sense key 2, ERROR_MEDIA_CHANGED for 6 (unit
// attention) and ERROR_IO_DEVICE otherwise. The tables repeat both after
// any failure (device/read_retry.h).
enum class TSptiReadKind { Spti, CdromStream };

// \\.\ and the drive name ("D:"), opened shared for reading and writing.
// A drive name that is not one letter and a colon is refused without a system
// call (ERROR_INVALID_NAME).
HANDLE OpenCDDevice(const char* drive_name, DWORD desired_access);

// Zeroes the block and sets what every request of ours carries: data in,
// the sense area after the block, the 5-second time-out.
void PrepareRequest(TSPTIRequest& request, UCHAR sense_length, ULONG transfer_length, void* buffer);

// One pass-through request; the block is both input and output.
bool SptiExecute(HANDLE device, TSPTIRequest& request);

// READ TOC (MSF) into toc. Fails on a transport failure, and also when the
// drive ends the command with CHECK CONDITION (then the last error is
// ERROR_MEDIA_CHANGED for unit attention, else ERROR_IO_DEVICE): a TOC the
// drive did not deliver must not pass for the new disc's.
bool SptiReadTOC(HANDLE device, TDiscTOC& toc);

// SET CD SPEED in kB/s (0xFFFF: the drive's highest), failing as SptiReadTOC
// does. Callers care only about a drive that does not answer: one that
// refuses still plays at its own speed.
bool SptiSetSpeed(HANDLE device, uint16_t read_speed);

// One attempt to read count sectors from lba into buffer (buffer_bytes, at
// least count x 2352). request holds the block sent (its SenseBuf for the
// error text); after TransportFailed the last error says why. A read with no
// command for the style, or one that asks for more than the buffer holds, is
// not sent and fails at the transport (ERROR_NOT_SUPPORTED /
// ERROR_INVALID_PARAMETER); refused is then set. with_c2: READ CD with each
// sector's C2 error pointers (2646 bytes a sector).
TSptiOutcome SptiReadOnce(HANDLE device, TSptiReadKind kind, uint8_t command_style, uint32_t lba, uint32_t count,
                          void* buffer, uint32_t buffer_bytes, TSPTIRequest& request, bool* refused = nullptr,
                          bool with_c2 = false);

// INQUIRY for the 36 bytes of standard data, through the pass-through.
TSptiOutcome SptiInquiry(HANDLE device, uint8_t data[36], TSPTIRequest& request);
// A command with a short answer (MODE SENSE, GET CONFIGURATION), length bytes into data.
TSptiOutcome SptiSmallRequest(HANDLE device, const uint8_t* cdb, uint8_t cdb_length, uint8_t* data, uint16_t length,
                              TSPTIRequest& request);

// IOCTL_CDROM_READ_TOC into toc.
bool CdromReadTOC(HANDLE device, TDiscTOC& toc);

// IOCTL_CDROM_RAW_READ of count CD-DA sectors from lba into buffer (count x
// 2352 bytes).
bool CdromRawRead(HANDLE device, uint32_t lba, uint32_t count, void* buffer);

// IOCTL_STORAGE_CHECK_VERIFY2: the class driver's count of the drive's
// media changes, which it raises for every change it learns of, whichever
// request met it. Fails without a disc (ERROR_NOT_READY).
bool CdromMediaChangeCount(HANDLE device, uint32_t& count);
