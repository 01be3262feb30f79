#include "playback/playback_rules.h"

#include "device/interfaces.h"
#include "device/toc.h"

namespace {

constexpr uint32_t kErrorInvalidFunction = 1;
constexpr uint32_t kErrorNotReady = 21;
constexpr uint32_t kErrorInvalidParameter = 87;

constexpr int kMaxDspFrames = 2 * int{kSectorFrames};

}  // namespace

uint8_t NextInterface(uint8_t active_interface) {
  switch (active_interface) {
    case kInterfaceAspi:
      return kInterfaceSpti;
    case kInterfaceSpti:
      return kInterfaceCdrom;
    default:
      return kInterfaceAspi;
  }
}

uint32_t UsableBufferSize(uint32_t buffer_size) {
  if (buffer_size == 0) return 1;
  return buffer_size < kMaxBufferSectors ? buffer_size : kMaxBufferSectors;
}

uint32_t BlockCount(uint32_t remaining, uint32_t buffer_size, bool halve_near_end) {
  uint32_t count = remaining < buffer_size ? remaining : buffer_size;
  if (halve_near_end && count > 1 && uint64_t{remaining} < 2 * uint64_t{buffer_size}) count /= 2;
  return count;
}

uint32_t MillisecondsToSectors(uint32_t ms) { return (ms / 1000) * 75 + ((ms % 1000) * 100) / 1333; }

uint32_t SeekOffset(uint32_t ms, uint32_t track_length) {
  uint32_t sectors = MillisecondsToSectors(ms);
  return sectors < track_length ? sectors : track_length;
}

int RequiredOutputRoom(bool dsp_active) { return (dsp_active ? 2 : 1) * int{kSectorBytes}; }

uint32_t DspOutputBytes(int frames) {
  if (frames < 0) frames = 0;
  if (frames > kMaxDspFrames) frames = kMaxDspFrames;
  return static_cast<uint32_t>(frames) * 4;
}

TReadVerdict CdromStreamFailure(uint32_t error, bool is_last_track, bool ignore_read_errors) {
  // Drives refuse the last sectors of a disc with "invalid parameter" when the
  // request reaches the lead-out; the shrinking reads make that harmless.
  if (is_last_track && error == kErrorInvalidParameter) return TReadVerdict::PassOver;
  if (ignore_read_errors && error != kErrorInvalidFunction && error != kErrorNotReady)
    return TReadVerdict::PassOver;
  // Not ready: the disc has gone; the user knows.
  return error == kErrorNotReady ? TReadVerdict::FatalSilent : TReadVerdict::FatalWithMessage;
}

TReadVerdict SenseFailure(uint8_t sense_key, bool ignore_read_errors) {
  if (TrialReadSenseIgnored(sense_key, ignore_read_errors)) return TReadVerdict::PassOver;
  return sense_key == kSenseNotReady ? TReadVerdict::FatalSilent : TReadVerdict::FatalWithMessage;
}

bool TrialReadSenseIgnored(uint8_t sense_key, bool ignore_read_errors) {
  return ignore_read_errors && sense_key != kSenseNotReady && sense_key != kSenseIllegalRequest;
}

TReadVerdict StreamReadVerdict(const TDriveOps& ops, const TDriveOutcome& outcome, bool is_last_track,
                               bool ignore_read_errors) {
  switch (outcome.result) {
    case TDriveResult::Done:
      return TReadVerdict::PassOver;
    case TDriveResult::Abandoned:
      return TReadVerdict::FatalWithMessage;
    case TDriveResult::SystemError:
      // A failed call leaves nothing to play, whatever errors are ignored,
      // unless the table's errors are judged by their code.
      if (!ops.stream_errors_by_code) return TReadVerdict::FatalWithMessage;
      return CdromStreamFailure(outcome.system_error, is_last_track, ignore_read_errors);
    case TDriveResult::Sense:
    case TDriveResult::AspiStatus:
      break;
  }
  return SenseFailure(outcome.sense_key, ignore_read_errors);
}

bool TrialReadPassed(const TDriveOps& ops, const TDriveOutcome& outcome, bool ignore_read_errors) {
  if (!ops.trial_read_counts || outcome.Ok()) return true;
  // A request that never completed fails whatever errors are ignored: the
  // reader's requests would hang the same way.
  if (outcome.result == TDriveResult::SystemError || outcome.result == TDriveResult::Abandoned) return false;
  return TrialReadSenseIgnored(outcome.sense_key, ignore_read_errors);
}
