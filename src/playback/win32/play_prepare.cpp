#include "playback/win32/play_prepare.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <new>

#include "config/win32/configuration_unit.h"
#include "device/aligned_buffer.h"
#include "device/win32/cdaspi.h"
#include "device/win32/cdwin32.h"
#include "device/win32/win32_error_text.h"
#include "playback/playback_messages.h"
#include "playback/playback_rules.h"
#include "playback/playback_state.h"
#include "playback/win32/playback_support.h"

namespace {

TPlaybackState& State() { return PlaybackState; }

// Setup errors are not shown while the drive ignores read errors: the next
// interface is then tried silently.
void Report(const std::string& text) {
  if (!State().IgnoreReadErrors) ShowPlaybackError(text);
}

// The system's text for the last error; call it right after the failed call.
void ReportLastError() { Report(Win32ErrorText() + "."); }

void CloseDevice() {
  CloseDeviceHandle(State().DeviceHandle);
  State().DeviceHandle = kNoDeviceHandle;
}

HANDLE Device() { return reinterpret_cast<HANDLE>(State().DeviceHandle); }

TAspiTarget AspiDevice() { return {State().AspiAdapter, State().AspiTarget}; }

uint16_t AspiAddress() { return static_cast<uint16_t>(State().AspiAdapter * 256 + State().AspiTarget); }

// The TOC is read unless it is known to belong to this disc. A disc whose
// serial is unknown (0) is read every time: 0 also means "no TOC".
bool NeedsToc(const TPlaySetup& setup) { return setup.serial == 0 || setup.serial != State().TocSerial; }

// A TOC is taken only whole and usable; one that lists more than 99 tracks
// would index past the buffer and counts as a failed read.
bool PublishToc(const TDiscTOC& toc, const TPlaySetup& setup) {
  if (!IsUsableToc(toc)) return false;
  State().TocBuffer = toc;
  State().TocSerial = setup.serial;
  return true;
}

// Track bounds from the TOC. False, with the device closed, for a track that
// is not on the disc (Play answers -1) or is a data track (-2).
bool CheckTrack(TPlaySetup& setup) {
  TPlaybackState& s = State();
  if (!IsTrackOnDisc(s.TocBuffer, s.TrackNumber)) {
    CloseDevice();
    setup.result = -1;
    return false;
  }
  if (IsDataTrack(s.TocBuffer, s.TrackNumber)) {
    CloseDevice();
    return false;
  }
  s.TrackStart = TrackStartLBA(s.TocBuffer, s.TrackNumber);
  s.TrackLength = static_cast<int>(TrackLengthSectors(s.TocBuffer, s.TrackNumber));
  s.Position = s.TrackStart;
  return true;
}

// Sectors of the trial read: the buffer's worth, or the whole of a shorter track.
uint32_t TrialSectors() {
  return std::min<uint32_t>(static_cast<uint32_t>(State().BufferSize), static_cast<uint32_t>(State().TrackLength));
}

bool TrialReadDone(bool by_address, const TPlaySetup& setup) {
  const TPlaybackState& s = State();
  if (s.TestedBufferSize != s.BufferSize) return false;
  return by_address ? s.TestedAddress == AspiAddress() : s.TestedDrive == setup.drive;
}

// Only a read of a whole buffer proves the buffer size.
void MarkTrialRead(bool by_address, const TPlaySetup& setup) {
  TPlaybackState& s = State();
  if (TrialSectors() != static_cast<uint32_t>(s.BufferSize)) return;
  s.TestedBufferSize = s.BufferSize;
  if (by_address)
    s.TestedAddress = AspiAddress();
  else
    s.TestedDrive = setup.drive;
}

std::unique_ptr<uint8_t[]> TrialBuffer(uint32_t sectors) {
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_t{sectors} * kSectorBytes]);
}

bool OpenDevice(const TPlaySetup& setup) {
  HANDLE device = OpenCDDevice(setup.drive.c_str(), GENERIC_READ | GENERIC_WRITE);
  if (device == INVALID_HANDLE_VALUE) {
    Report(kMessageOpenFailed);
    return false;
  }
  State().DeviceHandle = reinterpret_cast<intptr_t>(device);
  return true;
}

// The TOC through the open device when the disc may have changed. On failure
// the error is shown and the device closed.
bool ReadDeviceToc(const TPlaySetup& setup, bool (*read)(HANDLE, TDiscTOC&)) {
  if (!NeedsToc(setup)) return true;
  TDiscTOC toc{};
  bool read_ok = read(Device(), toc);
  if (read_ok && !PublishToc(toc, setup)) {
    SetLastError(ERROR_INVALID_DATA);
    read_ok = false;
  }
  if (read_ok) return true;
  ReportLastError();
  CloseDevice();
  return false;
}

TPreparation PrepareWin32(TPlaySetup& setup) {
  if (!OpenDevice(setup)) return TPreparation::NextAttempt;
  if (!ReadDeviceToc(setup, CdromReadTOC)) return TPreparation::NextAttempt;
  if (!CheckTrack(setup)) return TPreparation::LeaveAttempts;
  // The class driver's raw read may fail where the pass-through reads work,
  // so its outcome does not count against this interface.
  if (!TrialReadDone(false, setup)) {
    uint32_t sectors = TrialSectors();
    std::unique_ptr<uint8_t[]> buffer = TrialBuffer(sectors);
    if (buffer)
      CdromRawReadWithRetries(Device(), static_cast<uint32_t>(State().TrackStart), sectors, buffer.get(),
                              State().ReadRetries);
    MarkTrialRead(false, setup);
  }
  return TPreparation::Prepared;
}

TPreparation PrepareSpti(TPlaySetup& setup) {
  TPlaybackState& s = State();
  if (!OpenDevice(setup)) return TPreparation::NextAttempt;
  if (!ReadDeviceToc(setup, SptiReadTOC)) return TPreparation::NextAttempt;
  if (!CheckTrack(setup)) return TPreparation::LeaveAttempts;
  SptiSetSpeed(Device(), static_cast<uint16_t>(s.Speed));
  if (TrialReadDone(false, setup)) return TPreparation::Prepared;

  uint32_t sectors = TrialSectors();
  std::unique_ptr<uint8_t[]> buffer = TrialBuffer(sectors);
  TSPTIRequest request;
  TSptiOutcome outcome = TSptiOutcome::TransportFailed;
  if (buffer)
    outcome = SptiReadSectors(Device(), TSptiReadKind::Spti, s.CommandStyle, static_cast<uint32_t>(s.TrackStart),
                              sectors, buffer.get(), sectors * kSectorBytes, s.ReadRetries, request);
  else
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  if (outcome == TSptiOutcome::TransportFailed) {
    ReportLastError();
    CloseDevice();
    return TPreparation::NextAttempt;
  }
  if (outcome == TSptiOutcome::DeviceError) {
    uint8_t key = request.SenseBuf[2] & 0x0F;
    if (!TrialReadSenseIgnored(key, s.IgnoreReadErrors)) {
      Report(key == kSenseIllegalRequest ? SptiUnsupportedMessage(request.SenseBuf)
                                         : SptiErrorMessage(request.SenseBuf));
      CloseDevice();
      return TPreparation::NextAttempt;
    }
  }
  MarkTrialRead(false, setup);
  return TPreparation::Prepared;
}

TPreparation PrepareAspi(TPlaySetup& setup) {
  TPlaybackState& s = State();
  if (AspiSupportStatus(AspiSupportInfo()) != SS_COMP) {
    Report(kMessageAspiInitFailed);
    return TPreparation::NextAttempt;
  }
  const TAspiDeviceTable& devices = setup.settings.AspiDevices;
  const TDrive* drive = setup.settings.FindDrive(s.CurrentFileName);
  // A device number from a hand-edited file must name an entry of the table.
  if (devices.AspiDeviceCount == 0 || !drive || drive->DeviceNumber >= devices.AspiDeviceCount) {
    Report(kMessageNoAspiDevice);
    return TPreparation::NextAttempt;
  }
  if (NeedsToc(setup)) {
    TDiscTOC toc{};
    TAspiResult result = AspiReadTOC(AspiDevice(), toc);
    if (result.status != SS_COMP || !PublishToc(toc, setup)) {
      Report(AspiErrorMessage(result.status, result.sense));
      return TPreparation::NextAttempt;
    }
  }
  if (!CheckTrack(setup)) return TPreparation::LeaveAttempts;
  AspiSetSpeed(AspiDevice(), static_cast<uint16_t>(s.Speed));
  if (TrialReadDone(true, setup)) return TPreparation::Prepared;

  uint32_t sectors = TrialSectors();
  TAlignedBuffer buffer;
  TAspiResult result;
  if (buffer.Allocate(sectors * kSectorBytes, AspiAdapterMask(setup.settings))) {
    result = AspiReadSectors(AspiDevice(), s.CommandStyle, static_cast<uint32_t>(s.TrackStart), sectors,
                             buffer.Data(), buffer.Size(), s.ReadRetries);
    if (result.abandoned) buffer.Abandon();  // the manager may still write into it
  } else {
    result.status = 0xE5;  // no resources available
  }
  // A request that never completed fails whatever errors are ignored: the
  // reader's requests would hang the same way.
  bool passed = result.status == SS_COMP ||
                (!result.abandoned && TrialReadSenseIgnored(result.SenseKey(), s.IgnoreReadErrors));
  if (!passed) {
    bool unsupported = result.status == SS_ERR && result.SenseKey() == kSenseIllegalRequest;
    Report(unsupported ? AspiUnsupportedMessage(result.sense) : AspiErrorMessage(result.status, result.sense));
    return TPreparation::NextAttempt;
  }
  MarkTrialRead(true, setup);
  return TPreparation::Prepared;
}

}  // namespace

TPreparation PrepareInterface(TPlaySetup& setup) {
  switch (State().ActiveInterface) {
    case kInterfaceAspi:
      return PrepareAspi(setup);
    case kInterfaceSpti:
      return PrepareSpti(setup);
    case kInterfaceWin32:
      return PrepareWin32(setup);
    default:
      // A hand-edited value names no interface: never play a track whose TOC
      // entry was not examined.
      return TPreparation::NextAttempt;
  }
}

uint16_t AspiAdapterMask(const TCFG& settings) {
  uint8_t adapter = State().AspiAdapter;
  return adapter < kMaxAspiAdapters ? settings.AspiDevices.AspiAdapterAlignment[adapter] : 0;
}
