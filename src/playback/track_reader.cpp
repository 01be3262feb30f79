#include "playback/track_reader.h"

#include <algorithm>
#include <cstring>

#include "device/medium_changes.h"
#include "device/toc.h"
#include "disc/hidden_track.h"
#include "playback/playback_rules.h"

namespace {

bool Killed(const volatile int* kill_switch) { return kill_switch && *kill_switch != 0; }

bool KeepGoing(bool (*keep_going)(const void*), const void* context) { return !keep_going || keep_going(context); }

uint16_t AspiAddressOf(const TDriveAddress& address) {
  return static_cast<uint16_t>(address.aspi_adapter * 256 + address.aspi_target);
}

// The trial read runs where a caller waits for it, so its retries stop after
// a few seconds whatever the setting.
TDriveOutcome ReadTrialBlock(const TOpenDrive& drive, uint8_t command_style, uint32_t lba, uint32_t count,
                             uint8_t* buffer, int read_retries) {
  TSectorRead read;
  read.lba = lba;
  read.count = count;
  read.buffer = buffer;
  read.buffer_bytes = count * kSectorBytes;
  read.command_style = command_style;
  read.use = TReadUse::Trial;
  THostRetryTime retry_time;
  return ReadSectorsWithRetries(
      drive, read, read_retries, [](const void* time) { return (*static_cast<const THostRetryTime*>(time))(); },
      &retry_time);
}

}  // namespace

TTrackReader::~TTrackReader() { Close(); }

void TTrackReader::Close() {
  CloseDrive(drive_);
  if (buffer_abandoned_) {
    buffer_.Abandon();
    secure_.scratch.Abandon();
  } else {
    buffer_.Release();
    secure_.scratch.Release();
  }
  buffer_abandoned_ = false;  // the next Open has a buffer of its own
  secure_.on = false;
  secure_.stretch_start = secure_.stretch_end = 0;
  secure_.unreadable_lba = UINT32_MAX;
  secure_.report = TSecureReadReport{};
  disc_ = nullptr;
  disc_gone_ = false;
  next_lba_ = end_lba_ = 0;
  held_bytes_ = taken_bytes_ = skip_bytes_ = 0;
}

// A drive that stopped answering counts as hung for later probes and reads,
// and no other interface is tried: it would only wait again. Any other
// failure leaves the next interface to try.
TPreparation TTrackReader::Fail(const TTrackReaderSetup& setup, TDriveStep step, const TDriveOutcome& outcome,
                                std::string& message) {
  message = setup.drive_ops->Describe(step, outcome);
  Close();
  if (!DriveStoppedAnswering(outcome)) return TPreparation::NextAttempt;
  MarkDriveHung(setup.drive_key);
  return TPreparation::LeaveAttempts;
}

bool TTrackReader::ReadTheToc(const TTrackReaderSetup& setup, TDriveOutcome& outcome) {
  TTocRead read = [this](TDiscTOC& toc, uint32_t& changes_met) { return ReadUsableToc(drive_, toc, &changes_met); };
  disc_ = ProbeDrive(setup.address.drive, setup.serial, read, outcome, setup.read_toc_again);
  return disc_ != nullptr;
}

bool TTrackReader::TrialNeeded(const TTrackReaderSetup& setup) const {
  const TProvenTrial* proven = setup.proven;
  if (!proven || proven->buffer_size != buffer_size_) return true;
  return setup.drive_ops->by_adapter ? proven->address != AspiAddressOf(setup.address)
                                     : proven->drive != setup.address.drive;
}

void TTrackReader::MarkTrial(const TTrackReaderSetup& setup) const {
  TProvenTrial* proven = setup.proven;
  if (!proven) return;
  proven->buffer_size = buffer_size_;
  if (setup.drive_ops->by_adapter)
    proven->address = AspiAddressOf(setup.address);
  else
    proven->drive = setup.address.drive;
}

TPreparation TTrackReader::Open(const TTrackReaderSetup& setup, std::string& message, int& result) {
  Close();
  message.clear();
  result = -2;
  // A hand-edited value names no interface: never read a track whose TOC
  // entry was not examined.
  if (!setup.drive_ops) return TPreparation::NextAttempt;
  const TDriveOps& ops = *setup.drive_ops;
  drive_key_ = setup.drive_key;
  secure_.drive = setup.capabilities;

  TDriveOutcome outcome = OpenDrive(ops, setup.address, drive_);
  if (!outcome.Ok()) return Fail(setup, TDriveStep::Open, outcome, message);
  if (!ReadTheToc(setup, outcome)) return Fail(setup, TDriveStep::ReadToc, outcome, message);
  change_count_ = KnownChangeCount(drive_.name, disc_);
  const TDiscTOC& toc = disc_->Toc;
  // Track 0 is the track hidden in track 1's pregap, which the caller found to hold audio.
  const bool hidden = setup.track == 0;
  const bool on_disc = hidden ? PregapSectors(toc) > 0 : IsTrackOnDisc(toc, setup.track);
  if (!on_disc || IsDataTrack(toc, setup.track)) {
    if (!on_disc) result = -1;
    Close();
    return TPreparation::LeaveAttempts;
  }
  track_ = setup.track;
  track_start_ = hidden ? 0 : static_cast<uint32_t>(TrackStartLBA(toc, setup.track));
  track_length_ = hidden ? PregapSectors(toc) : TrackLengthSectors(toc, setup.track);
  is_last_track_ = !hidden && setup.track == TocLastTrack(toc);
  buffer_size_ = std::max<uint32_t>(setup.buffer_size, 1);
  command_style_ = setup.command_style;
  read_retries_ = setup.read_retries;
  ignore_read_errors_ = setup.ignore_read_errors;
  next_lba_ = track_start_;
  end_lba_ = track_start_ + track_length_;

  // Whether the drive took the speed does not matter, only whether it answered.
  outcome = SetDriveSpeed(drive_, setup.speed);
  if (DriveStoppedAnswering(outcome)) return Fail(setup, TDriveStep::ReadToc, outcome, message);
  // A buffer that cannot be had would be as short on any interface.
  if (!buffer_.Allocate(ReadBufferBytes(setup), setup.buffer_mask)) {
    message = ops.Describe(TDriveStep::TrialRead, ops.no_memory);
    Close();
    return TPreparation::LeaveAttempts;
  }
  std::memset(buffer_.Data(), 0, buffer_.Size());
  if (TrialNeeded(setup)) {
    // Sectors of the trial: the buffer's worth, or the whole of a shorter track.
    uint32_t trial = std::min(buffer_size_, track_length_);
    outcome = ReadTrialBlock(drive_, command_style_, track_start_, trial, buffer_.Data(), read_retries_);
    if (outcome.result == TDriveResult::Abandoned) buffer_abandoned_ = true;
    if (!TrialReadPassed(ops, outcome, setup.ignore_read_errors) || DriveStoppedAnswering(outcome))
      return Fail(setup, TDriveStep::TrialRead, outcome, message);
    // Only a read of a whole buffer proves the buffer size.
    if (trial == buffer_size_) MarkTrial(setup);
  }
  // A reader proven before reads securely all the same.
  if (setup.secure && !PrepareSecureRead(setup)) {
    message = ops.Describe(TDriveStep::TrialRead, ops.no_memory);
    Close();
    return TPreparation::LeaveAttempts;
  }
  // Silence again: a first block that fails and is passed over plays nothing.
  std::memset(buffer_.Data(), 0, buffer_.Size());
  return TPreparation::Prepared;
}

uint32_t TTrackReader::BlockSectors(uint32_t remaining) const {
  bool halve_near_end = drive_.ops && drive_.ops->stream_errors_by_code && is_last_track_;
  return BlockCount(remaining, buffer_size_, halve_near_end);
}

bool TTrackReader::StillTheSameDisc() {
  if (disc_gone_) return false;
  // A change another request met while the read was in the drive is
  // counted only once that request has ended: it is waited for.
  uint32_t before = SettledChangeCount(drive_);
  if (before == change_count_) return true;
  // On the reader's stack and with no allocation: the reader thread
  // allocates nothing while the track plays.
  TDiscTOC toc{};
  uint32_t changes_met = 0;
  TDriveOutcome outcome = ReadUsableToc(drive_, toc, &changes_met);
  if (DriveStoppedAnswering(outcome)) MarkDriveHung(drive_key_);
  if (!outcome.Ok() || !SameTracks(toc, disc_->Toc)) {
    disc_gone_ = true;
    return false;
  }
  change_count_ = CountReadUnder(before, MediumChangeCount(drive_.name), changes_met);
  ConfirmDisc(drive_.name, disc_, change_count_);
  return true;
}

TBlockRead TTrackReader::ReadBlock(uint32_t lba, uint32_t count, bool every_failure_fatal,
                                   bool (*keep_going)(const void*), const void* context, std::string& message) {
  if (secure_.on) return SecureReadBlock(lba, count, keep_going, context, message);
  // The transfer length of every read: the whole buffer.
  return ReadOnce(lba, count, buffer_.Data(), buffer_.Size(), /*with_c2=*/false, every_failure_fatal, keep_going,
                  context, message);
}

TBlockRead TTrackReader::ReadOnce(uint32_t lba, uint32_t count, uint8_t* dest, uint32_t dest_bytes, bool with_c2,
                                  bool every_failure_fatal, bool (*keep_going)(const void*), const void* context,
                                  std::string& message) {
  // After a request that never completed the buffer is the manager's.
  if (!drive_.IsOpen() || buffer_abandoned_ || disc_gone_) return TBlockRead::Fatal;
  TSectorRead read;
  read.lba = lba;
  read.count = std::min(count, buffer_size_);
  read.buffer = dest;
  read.buffer_bytes = dest_bytes;
  read.command_style = command_style_;
  read.use = TReadUse::Stream;
  read.with_c2 = with_c2;
  TDriveOutcome outcome = ReadSectorsWithRetries(drive_, read, read_retries_, keep_going, context);
  if (!outcome.Ok()) {
    // The manager may still write into the request, the buffer and the event.
    if (outcome.result == TDriveResult::Abandoned) buffer_abandoned_ = true;
    // Later probes and reads of this disc then fail at once.
    if (DriveStoppedAnswering(outcome)) MarkDriveHung(drive_key_);
    // The caller has gone meanwhile: nobody is to be told about this track any more.
    if (!KeepGoing(keep_going, context)) return TBlockRead::Stopped;
  }
  // Whatever the read delivered, it is no sample of another disc; a read
  // that failed because the disc went ends as a disc change does.
  if (!buffer_abandoned_ && !StillTheSameDisc()) return TBlockRead::Fatal;
  if (outcome.Ok()) return TBlockRead::Done;
  if (every_failure_fatal) return TBlockRead::Fatal;
  const TDriveOps& ops = *drive_.ops;
  TReadVerdict verdict = StreamReadVerdict(ops, outcome, is_last_track_, ignore_read_errors_);
  if (verdict == TReadVerdict::PassOver) return TBlockRead::Done;
  if (verdict == TReadVerdict::FatalWithMessage) message = ops.Describe(TDriveStep::StreamRead, outcome);
  return TBlockRead::Fatal;
}

size_t TTrackReader::Read(uint8_t* dest, size_t length, const volatile int* kill_switch) {
  if (!drive_.IsOpen() || buffer_abandoned_ || disc_gone_) return kTrackReadFailed;
  size_t given = 0;
  while (given < length) {
    if (taken_bytes_ == held_bytes_) {
      if (next_lba_ >= end_lba_ || Killed(kill_switch)) break;
      // A drive that stopped answering, here or elsewhere, would only keep the caller waiting again.
      if (IsDriveHung(drive_key_)) return kTrackReadFailed;
      uint32_t count = BlockSectors(end_lba_ - next_lba_);
      held_bytes_ = taken_bytes_ = 0;
      std::string message;  // left empty: nothing is shown
      TBlockRead read = ReadBlock(
          next_lba_, count, /*every_failure_fatal=*/true,
          [](const void* kill) { return !Killed(static_cast<const volatile int*>(kill)); },
          const_cast<const int*>(kill_switch), message);
      if (read == TBlockRead::Stopped) break;
      // A secure read hands over what it has before a sector that never
      // agreed; the next call fails there.
      if (read == TBlockRead::Fatal) return secure_.on && given > 0 ? given : kTrackReadFailed;
      // A secure read hands over the sectors before one that never agreed;
      // the next read fails at that sector.
      uint32_t good = secure_.on ? secure_.good_sectors : count;
      held_bytes_ = good * kSectorBytes;
      secure_.report.sectors_delivered += good;
      taken_bytes_ = skip_bytes_;
      skip_bytes_ = 0;
      next_lba_ += good;
    }
    size_t piece = std::min<size_t>(length - given, held_bytes_ - taken_bytes_);
    std::memcpy(dest + given, buffer_.Data() + taken_bytes_, piece);
    given += piece;
    taken_bytes_ += static_cast<uint32_t>(piece);
  }
  return given;
}

bool TTrackReader::StreamFrom(uint32_t first_lba, uint32_t sectors, uint32_t skip_frames) {
  if (!drive_.IsOpen() || sectors == 0 || skip_frames >= kSectorFrames || first_lba > UINT32_MAX - sectors)
    return false;
  next_lba_ = first_lba;
  end_lba_ = first_lba + sectors;
  held_bytes_ = taken_bytes_ = 0;
  skip_bytes_ = skip_frames * 4;
  return true;
}

bool TTrackReader::SeekTrack(int ms) {
  if (ms < 0 || !drive_.IsOpen()) return false;
  uint32_t sector = MillisecondsToSectors(static_cast<uint32_t>(ms));
  if (sector >= track_length_) return false;
  return StreamFrom(track_start_ + sector, track_length_ - sector, 0);
}
