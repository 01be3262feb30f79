// The device bench: virtual CD drives behind the Windows calls that device
// code makes, for the shipped DLL and for test programs that link the device
// code themselves. It rewrites a module's imports (CreateFileA,
// DeviceIoControl, CloseHandle, GetVolumeInformationA,
// GetLogicalDriveStringsA, GetDriveTypeA, LoadLibraryExA, FreeLibrary,
// MessageBoxA, PostMessageA) so that:
//  - \\.\X: of a bench drive opens a handle that answers
//    IOCTL_SCSI_PASS_THROUGH_DIRECT (needs read and write access, else
//    ERROR_ACCESS_DENIED; sense lands at the block's SenseInfoOffset, at most
//    SenseInfoLength bytes; a request slower than its TimeOutValue fails with
//    ERROR_SEM_TIMEOUT), IOCTL_CDROM_READ_TOC, IOCTL_CDROM_READ_TOC_EX (the
//    CD-Text format only; other formats ERROR_INVALID_FUNCTION),
//    IOCTL_CDROM_RAW_READ, IOCTL_STORAGE_CHECK_VERIFY2 (the class driver's
//    count of media changes) and IOCTL_SCSI_GET_ADDRESS from its VirtualDrive;
//  - the machine has a fixed C:\ and the bench drives, all CD-ROMs; other
//    letters do not exist; GetVolumeInformationA("X:\") gives the disc's
//    serial or fails with ERROR_NOT_READY without a disc;
//  - wnaspi32.dll is the bench's ASPI manager stand-in (tools/bench/aspi)
//    serving the bench drives at their SCSI port and target, or is missing,
//    or is a broken manager without one of its entries;
//  - message boxes are recorded and answered IDOK without showing; posted
//    messages are recorded and then posted.
// Everything else passes through to the system. Faults, latency and request
// counts are the VirtualDrive's (tools/bench/virtual_drive.h).
//
//   VirtualDrive drive;
//   drive.InsertDisc(MakeAudioDisc({3000, 4500}));
//   DeviceBench bench;                      // one bench at a time per process
//   bench.AddDrive('D', drive);             // SCSI 0:0:0:0, ASPI adapter 0 target 0
//   bench.Attach(plugin.module);            // or GetModuleHandleA(nullptr)
//   ... run the code; check drive.Counts(), bench.MessageBoxes() ...
//   // ~DeviceBench puts the imports back and lets the stand-in go.
//
// Thread-safe: the host's thread and a reader thread may call in at once.
#pragma once

#include <windows.h>
#include <winioctl.h>
#include <ntddcdrm.h>
#include <ntddscsi.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "aspi/aspi_standin.h"
#include "virtual_drive.h"

struct BenchScsiAddress {
  uint8_t port = 0;
  uint8_t path = 0;
  uint8_t target = 0;
  uint8_t lun = 0;
};

struct BenchDriveOptions {
  BenchScsiAddress address;  // what IOCTL_SCSI_GET_ADDRESS reports
  bool on_aspi = true;       // an ASPI device at adapter address.port, target address.target
};

enum class AspiLibrary {
  StandIn,             // the bench's manager
  Missing,             // LoadLibraryExA fails with ERROR_MOD_NOT_FOUND
  WithoutSupportInfo,  // a wnaspi32.dll lacking GetASPI32SupportInfo
  WithoutSendCommand,  // one lacking SendASPI32Command (and claiming one usable adapter)
};

enum class AspiCompletion {
  AtOnce,  // SendASPI32Command returns the final status
  Later,   // it returns SS_PENDING; another thread completes the request
  Never,   // it returns SS_PENDING and nothing ever completes it
};

struct AspiAdapterSetup {
  uint16_t alignment_mask = 0;
  uint8_t max_targets = 8;  // as the adapter reports it
  uint32_t max_transfer = 65536;  // bytes per request, as the adapter reports it (what most do)
};

// A device on the ASPI bus that is not a bench drive, e.g. a disk (type 0).
// It answers INQUIRY only.
struct AspiOtherDevice {
  uint8_t adapter = 0;
  uint8_t target = 0;
  uint8_t device_type = 0;  // INQUIRY byte 0
  std::string vendor = "VANTREL";
  std::string product = "VIRTUAL DISK";
};

struct AspiSetup {
  AspiLibrary library = AspiLibrary::StandIn;
  uint8_t support_status = 0x01;             // SS_COMP
  std::optional<uint8_t> reported_adapters;  // default: the number of adapters
  // Default: adapters 0 up to the highest port of a drive on ASPI, mask 0,
  // 8 targets each.
  std::vector<AspiAdapterSetup> adapters;
  std::vector<AspiOtherDevice> other_devices;
  AspiCompletion completion = AspiCompletion::AtOnce;
  uint32_t later_delay_ms = 5;
};

struct RecordedMessageBox {
  HWND owner;
  std::string text;
  std::string caption;
  UINT style;
  DWORD thread;
};

struct RecordedPost {
  HWND window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  DWORD thread;
};

struct RecordedOpen {
  std::string path;
  DWORD access;
  DWORD share;
  DWORD disposition;
  DWORD flags;
  bool bench_drive;  // a bench drive's device (else passed to the system or refused)
};

// One DeviceIoControl on a bench drive's handle, as it was sent.
struct RecordedIoctl {
  char letter;
  DWORD code;
  DWORD in_size;
  DWORD out_size;
  bool null_out;               // no output buffer given
  SCSI_PASS_THROUGH_DIRECT spt;  // pass-through: the block as sent (else zero)
  RAW_READ_INFO raw;             // raw read: the info as sent (else zero)
  bool result;
  DWORD error;  // the last error when result is false
};

class DeviceBench {
 public:
  DeviceBench();
  ~DeviceBench();
  DeviceBench(const DeviceBench&) = delete;
  DeviceBench& operator=(const DeviceBench&) = delete;

  // The drive stays the caller's and must outlive the bench. Letter A-Z
  // other than C; a second drive on a letter replaces the first.
  void AddDrive(char letter, VirtualDrive& drive, BenchDriveOptions options = {});
  void SetAspi(AspiSetup setup);

  // Rewrites the module's imports; false when it imports none of them.
  bool Attach(HMODULE module);
  // Puts every attached module's imports back.
  void Detach();

  // What message boxes answer from now on (IDOK by default).
  void SetMessageBoxAnswer(int answer);

  std::vector<RecordedMessageBox> MessageBoxes() const;
  std::vector<RecordedPost> Posts() const;
  std::vector<RecordedOpen> Opens() const;
  std::vector<RecordedIoctl> Ioctls() const;
  // Ioctls of one code on one drive.
  std::vector<RecordedIoctl> Ioctls(char letter, DWORD code) const;
  // SRBs the stand-in received, as sent.
  std::vector<BenchAspiRecord> AspiRequests() const;
  // LoadLibraryExA calls for wnaspi32.dll, whatever its folder.
  unsigned AspiLoadAttempts() const;
  // FreeLibrary calls on a wnaspi32.dll that those loads gave.
  unsigned AspiReleases() const;
  // Handles of the drive not closed yet.
  unsigned OpenHandles(char letter) const;
  void ClearRecords();
};
