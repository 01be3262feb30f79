#include "playback/extended_read.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "device/toc.h"
#include "playback/block_read.h"
#include "playback/playback_rules.h"

namespace {

constexpr uint32_t kFrameBytes = 4;

bool Killed(const volatile int* kill_switch) { return kill_switch && *kill_switch != 0; }

}  // namespace

TExtendedRead::~TExtendedRead() { Close(); }

void TExtendedRead::Close() {
  CloseDrive(drive_);
  if (buffer_abandoned_)
    buffer_.Abandon();
  else
    buffer_.Release();
  buffer_abandoned_ = false;  // the next Prepare has a buffer of its own
  held_bytes_ = taken_bytes_ = 0;
}

TPreparation TExtendedRead::Prepare(const TExtendedReadSetup& setup) {
  Close();
  if (!setup.drive_ops) return TPreparation::NextAttempt;
  const TDriveOps& ops = *setup.drive_ops;
  // As for Play: a drive that stopped answering is marked hung and no other
  // interface is tried; any other failure leaves the next one to try.
  auto fail = [&](const TDriveOutcome& outcome) {
    Close();
    if (!DriveStoppedAnswering(outcome)) return TPreparation::NextAttempt;
    MarkDriveHung(setup.drive_key);
    return TPreparation::LeaveAttempts;
  };

  TDriveOutcome outcome = OpenDrive(ops, setup.address, drive_);
  if (!outcome.Ok()) return fail(outcome);
  TDiscTOC toc{};
  outcome = ReadUsableToc(drive_, toc);
  if (!outcome.Ok()) return fail(outcome);
  if (!IsTrackOnDisc(toc, setup.track) || IsDataTrack(toc, setup.track)) {
    Close();
    return TPreparation::LeaveAttempts;
  }
  track_start_ = static_cast<uint32_t>(TrackStartLBA(toc, setup.track));
  track_length_ = TrackLengthSectors(toc, setup.track);
  is_last_track_ = setup.track == TocLastTrack(toc);
  halve_near_end_ = ops.stream_errors_by_code && is_last_track_;
  buffer_size_ = std::max<uint32_t>(setup.buffer_size, 1);
  command_style_ = setup.command_style;
  read_retries_ = setup.read_retries;
  drive_key_ = setup.drive_key;
  next_sector_ = 0;

  outcome = SetDriveSpeed(drive_, setup.speed);
  if (DriveStoppedAnswering(outcome)) return fail(outcome);
  // A buffer that cannot be had would be as short on any interface.
  if (!buffer_.Allocate(buffer_size_ * kSectorBytes, setup.buffer_mask)) {
    Close();
    return TPreparation::LeaveAttempts;
  }
  uint32_t trial = std::min(buffer_size_, track_length_);
  outcome = ReadTrialBlock(drive_, command_style_, track_start_, trial, buffer_.Data(), buffer_.Size(), read_retries_);
  if (outcome.result == TDriveResult::Abandoned) buffer_abandoned_ = true;
  if (!TrialReadPassed(ops, outcome, setup.ignore_read_errors) || DriveStoppedAnswering(outcome)) return fail(outcome);
  return TPreparation::Prepared;
}

size_t TExtendedRead::Read(uint8_t* dest, size_t length, const volatile int* kill_switch) {
  // After a request that never completed the buffer is the manager's.
  if (!drive_.IsOpen() || buffer_abandoned_) return kExtendedReadFailed;
  size_t wanted = length - length % kFrameBytes;
  size_t given = 0;
  while (given < wanted) {
    if (taken_bytes_ == held_bytes_) {
      if (next_sector_ >= track_length_ || Killed(kill_switch)) break;
      // A drive that stopped answering, here or elsewhere, would only keep the caller waiting again.
      if (IsDriveHung(drive_key_)) return kExtendedReadFailed;
      uint32_t count = BlockCount(track_length_ - next_sector_, buffer_size_, halve_near_end_);
      TBlockReader reader;
      reader.drive = drive_;
      reader.command_style = command_style_;
      reader.buffer = buffer_.Data();
      reader.buffer_bytes = buffer_.Size();
      reader.read_retries = read_retries_;
      reader.is_last_track = is_last_track_;
      reader.every_failure_fatal = true;
      reader.drive_key = &drive_key_;
      reader.keep_going = [](const void* kill) { return !Killed(static_cast<const volatile int*>(kill)); };
      reader.context = const_cast<const int*>(kill_switch);
      held_bytes_ = taken_bytes_ = 0;
      std::string message;  // left empty: nothing is shown
      TBlockRead read = ReadBlock(reader, track_start_ + next_sector_, count, message);
      if (reader.request_abandoned) buffer_abandoned_ = true;
      if (read == TBlockRead::Stopped) break;
      if (read == TBlockRead::Fatal) return kExtendedReadFailed;
      held_bytes_ = count * kSectorBytes;
      next_sector_ += count;
    }
    size_t piece = std::min<size_t>(wanted - given, held_bytes_ - taken_bytes_);
    std::memcpy(dest + given, buffer_.Data() + taken_bytes_, piece);
    given += piece;
    taken_bytes_ += static_cast<uint32_t>(piece);
  }
  return given;
}

bool TExtendedRead::Seek(int ms) {
  if (ms < 0 || !drive_.IsOpen()) return false;
  uint32_t sector = MillisecondsToSectors(static_cast<uint32_t>(ms));
  if (sector >= track_length_) return false;
  next_sector_ = sector;
  held_bytes_ = taken_bytes_ = 0;
  return true;
}
