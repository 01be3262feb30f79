// The table of the "Win32" interface: the CD-ROM class driver's own TOC and raw-read requests
// where the system has them; streaming reads go through the pass-through as
// READ CD whatever the style, and fail only by their system error. Besides
// "media changed", a change is told by the class driver's count of them.
#include "device/device_messages.h"
#include "device/win32/cd_text_read.h"
#include "device/win32/drives.h"
#include "device/win32/handle_drive.h"

namespace {

TDriveOutcome Open(const TDriveAddress& address, TDriveState& state) {
  // The reader's pass-through reads need write access; the class driver's
  // TOC alone does not.
  DWORD access = address.single_request ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  return OpenHandleDrive(address, access, state);
}

TDriveOutcome ReadToc(TDriveState state, TDiscTOC& toc) {
  if (!CdromReadTOC(DeviceOf(state), toc)) return TDriveOutcome::System(GetLastError());
  return {};
}

TDriveOutcome ReadSectors(TDriveState state, const TSectorRead& read) {
  if (read.with_c2) {
    TDriveOutcome refused = TDriveOutcome::System(ERROR_NOT_SUPPORTED);
    refused.refused = true;
    return refused;
  }
  if (read.use == TReadUse::Trial) {
    if (!CdromRawRead(DeviceOf(state), read.lba, read.count, read.buffer))
      return TDriveOutcome::System(GetLastError());
    return {};
  }
  TSPTIRequest request;
  bool refused = false;
  TSptiOutcome outcome = SptiReadOnce(DeviceOf(state), TSptiReadKind::CdromStream, read.command_style, read.lba,
                                      read.count, read.buffer, read.buffer_bytes, request, &refused);
  TDriveOutcome judged = PassThroughOutcome(outcome, request);
  judged.refused = refused;
  return judged;
}

std::string Describe(TDriveStep step, const TDriveOutcome& outcome) {
  switch (step) {
    case TDriveStep::Open:
      return kMessageOpenFailed;
    case TDriveStep::ReadToc:
      return SystemErrorText(outcome, ".");
    case TDriveStep::TrialRead:
      return "";
    case TDriveStep::StreamRead:
      return SystemErrorText(outcome, ". Here.");
  }
  return "";
}

TDriveOutcome ReadCdText(TDriveState state, std::vector<uint8_t>& packs) {
  return CdromReadCdText(DeviceOf(state), packs);
}

TDriveOutcome MediaChangeCount(TDriveState state, uint32_t& count) {
  if (!CdromMediaChangeCount(DeviceOf(state), count)) return TDriveOutcome::System(GetLastError());
  return {};
}

}  // namespace

const TDriveOps kCdromDrive = {
    "Win32",
    TRetryOn::AnyFailure,
    /*by_adapter=*/false,
    /*trial_read_counts=*/false,
    /*stream_errors_by_code=*/true,
    /*gives_c2=*/false,
    TDriveOutcome::System(ERROR_INVALID_DATA),
    TDriveOutcome::System(ERROR_NOT_ENOUGH_MEMORY),
    Open,
    ReadToc,
    nullptr,  // no speed is set on this interface
    ReadSectors,
    InquiryThroughPassThrough,
    ReadCdText,
    nullptr,
    CloseHandleDrive,
    Describe,
    MediaChangeCount,
};
