#include "playback/play_setup.h"

#include <algorithm>

#include "device/aligned_buffer.h"
#include "disc/drive_discs.h"
#include "playback/block_read.h"
#include "playback/playback_rules.h"
#include "playback/playback_state.h"

namespace {

TPlaybackState& State() { return PlaybackState; }

// A drive that stopped answering counts as hung for later probes and plays,
// and no other interface is tried: it would only wait again.
TPreparation Fail(TPlaySetup& setup, TDriveStep step, const TDriveOutcome& outcome) {
  setup.message = setup.drive_ops->Describe(step, outcome);
  if (!DriveStoppedAnswering(outcome)) return TPreparation::NextAttempt;
  MarkDriveHung(setup.drive_key);
  return TPreparation::LeaveAttempts;
}

uint16_t AspiAddress(const TDriveAddress& address) {
  return static_cast<uint16_t>(address.aspi_adapter * 256 + address.aspi_target);
}

// Track bounds from the TOC. False, with the drive closed, for a track that
// is not on the disc (Play answers -1) or is a data track (-2).
bool CheckTrack(TPlaySetup& setup) {
  TPlaybackState& s = State();
  const TDiscTOC& toc = setup.disc->Toc;
  if (!IsTrackOnDisc(toc, s.TrackNumber)) {
    ClosePlaybackDrive();
    setup.result = -1;
    return false;
  }
  if (IsDataTrack(toc, s.TrackNumber)) {
    ClosePlaybackDrive();
    return false;
  }
  s.TrackStart = TrackStartLBA(toc, s.TrackNumber);
  s.TrackLength = static_cast<int>(TrackLengthSectors(toc, s.TrackNumber));
  s.Position = s.TrackStart;
  return true;
}

// Sectors of the trial read: the buffer's worth, or the whole of a shorter track.
uint32_t TrialSectors() {
  return std::min<uint32_t>(static_cast<uint32_t>(State().BufferSize), static_cast<uint32_t>(State().TrackLength));
}

// A drive reached by adapter is remembered by its address, any other by its letter.
bool TrialReadDone(const TPlaySetup& setup) {
  const TPlaybackState& s = State();
  if (s.TestedBufferSize != s.BufferSize) return false;
  return setup.drive_ops->by_adapter ? s.TestedAddress == AspiAddress(setup.address) : s.TestedDrive == setup.address.drive;
}

// Only a read of a whole buffer proves the buffer size.
void MarkTrialRead(const TPlaySetup& setup) {
  TPlaybackState& s = State();
  if (TrialSectors() != static_cast<uint32_t>(s.BufferSize)) return;
  s.TestedBufferSize = s.BufferSize;
  if (setup.drive_ops->by_adapter)
    s.TestedAddress = AspiAddress(setup.address);
  else
    s.TestedDrive = setup.address.drive;
}

TDriveOutcome TrialRead(const TPlaySetup& setup) {
  const TPlaybackState& s = State();
  uint32_t sectors = TrialSectors();
  TAlignedBuffer buffer;
  if (!buffer.Allocate(sectors * kSectorBytes, setup.buffer_mask)) return setup.drive_ops->no_memory;
  TDriveOutcome outcome = ReadTrialBlock(PlaybackDrive(), s.CommandStyle, static_cast<uint32_t>(s.TrackStart),
                                         sectors, buffer.Data(), buffer.Size(), s.ReadRetries);
  if (outcome.result == TDriveResult::Abandoned) buffer.Abandon();  // the manager may still write into it
  return outcome;
}

}  // namespace

TPreparation PrepareInterface(TPlaySetup& setup) {
  TPlaybackState& s = State();
  setup.message.clear();
  // A hand-edited value names no interface: never play a track whose TOC
  // entry was not examined.
  if (!setup.drive_ops) return TPreparation::NextAttempt;
  const TDriveOps& ops = *setup.drive_ops;

  TOpenDrive drive;
  TDriveOutcome outcome = OpenDrive(ops, setup.address, drive);
  if (!outcome.Ok()) return Fail(setup, TDriveStep::Open, outcome);
  s.Drive = drive.ops;
  s.DeviceHandle = drive.state;

  // The TOC is read unless the drive's disc is known to be this one, and
  // taken only whole and usable.
  setup.disc = ProbeDrive(
      setup.address.drive, setup.serial, [&](TDiscTOC& toc, uint32_t& changes_met) { return ReadUsableToc(drive, toc, &changes_met); }, outcome,
      setup.read_toc_again);
  if (!setup.disc) {
    ClosePlaybackDrive();
    return Fail(setup, TDriveStep::ReadToc, outcome);
  }
  if (!CheckTrack(setup)) return TPreparation::LeaveAttempts;
  // Whether the drive took the speed does not matter, only whether it answered.
  outcome = SetDriveSpeed(drive, static_cast<uint16_t>(s.Speed));
  if (DriveStoppedAnswering(outcome)) {
    ClosePlaybackDrive();
    return Fail(setup, TDriveStep::ReadToc, outcome);
  }
  if (TrialReadDone(setup)) return TPreparation::Prepared;

  outcome = TrialRead(setup);
  if (!TrialReadPassed(ops, outcome, s.IgnoreReadErrors) || DriveStoppedAnswering(outcome)) {
    ClosePlaybackDrive();
    return Fail(setup, TDriveStep::TrialRead, outcome);
  }
  MarkTrialRead(setup);
  return TPreparation::Prepared;
}
