// The SPTI table: every request is a SCSI pass-through on the drive letter's
// device; reads use the drive's command style and are judged by their sense data.
#include "device/device_messages.h"
#include "device/win32/cd_text_read.h"
#include "device/win32/drives.h"
#include "device/win32/handle_drive.h"

namespace {

// Both access rights are asked for whatever the address says, even for a TOC alone, because the
// system refuses pass-through requests on a handle without them.
TDriveOutcome Open(const TDriveAddress& address, TDriveState& state) {
  return OpenHandleDrive(address, GENERIC_READ | GENERIC_WRITE, state);
}

// SptiReadTOC folds the drive's sense into the last error, so a failure here is a system error and
// not a Sense result. A disc change shows as ERROR_MEDIA_CHANGED.
TDriveOutcome ReadToc(TDriveState state, TDiscTOC& toc) {
  if (!SptiReadTOC(DeviceOf(state), toc)) return TDriveOutcome::System(GetLastError());
  return {};
}

TDriveOutcome SetSpeed(TDriveState state, uint16_t read_speed) {
  if (!SptiSetSpeed(DeviceOf(state), read_speed)) return TDriveOutcome::System(GetLastError());
  return {};
}

TDriveOutcome ReadSectors(TDriveState state, const TSectorRead& read) {
  // The block is kept here because SptiReadOnce leaves the sense bytes in it, and
  // PassThroughOutcome needs them afterwards.
  TSPTIRequest request;
  bool refused = false;
  TSptiOutcome outcome = SptiReadOnce(DeviceOf(state), TSptiReadKind::Spti, read.command_style, read.lba,
                                      read.count, read.buffer, read.buffer_bytes, request, &refused, read.with_c2);
  TDriveOutcome judged = PassThroughOutcome(outcome, request);
  // Kept beside the error code, since the code alone does not tell a read that was never sent from
  // one that failed on its way.
  judged.refused = refused;
  return judged;
}

// The order matters: a system error carries no sense, so it is handled before the sense bytes are
// rebuilt. An illegal request gets the "unsupported" message only in the trial read; the same key
// in a streaming read gets the general sense message.
std::string Describe(TDriveStep step, const TDriveOutcome& outcome) {
  if (step == TDriveStep::Open) return kMessageOpenFailed;
  if (outcome.result == TDriveResult::SystemError) return SystemErrorText(outcome, ".");
  uint8_t sense[kOutcomeSenseSize];
  FillSense(outcome, sense);
  if (step == TDriveStep::TrialRead && outcome.sense_key == kSenseIllegalRequest) return SptiUnsupportedMessage(sense);
  return SptiErrorMessage(sense);
}

TDriveOutcome ReadCdText(TDriveState state, std::vector<uint8_t>& packs) {
  return SptiReadCdText(DeviceOf(state), packs);
}

}  // namespace

// The entries are matched by position, so their order has to follow TDriveOps. gives_c2 is true
// because ReadSectors passes with_c2 on to the read command.
const TDriveOps kSptiDrive = {
    "SPTI",
    TRetryOn::AnyFailure,
    /*by_adapter=*/false,
    /*trial_read_counts=*/true,
    /*stream_errors_by_code=*/false,
    /*gives_c2=*/true,
    TDriveOutcome::System(ERROR_INVALID_DATA),
    TDriveOutcome::System(ERROR_NOT_ENOUGH_MEMORY),
    Open,
    ReadToc,
    SetSpeed,
    ReadSectors,
    InquiryThroughPassThrough,
    ReadCdText,
    SmallRequestThroughPassThrough,
    CloseHandleDrive,
    Describe,
    nullptr,  // the pass-through tells changes by unit attention alone
};
