#include "playback/block_read.h"

#include "playback/playback_rules.h"

namespace {

bool KeepGoing(const TBlockReader& reader) { return !reader.keep_going || reader.keep_going(reader.context); }

}  // namespace

TBlockRead ReadBlock(TBlockReader& reader, uint32_t lba, uint32_t count, std::string& message) {
  TSectorRead read;
  read.lba = lba;
  read.count = count;
  read.buffer = reader.buffer;
  read.buffer_bytes = reader.buffer_bytes;
  read.command_style = reader.command_style;
  read.use = TReadUse::Stream;
  TDriveOutcome outcome =
      ReadSectorsWithRetries(reader.drive, read, reader.read_retries, reader.keep_going, reader.context);
  if (outcome.Ok()) return TBlockRead::Done;
  // The manager may still write into the request, the buffer and the event.
  if (outcome.result == TDriveResult::Abandoned) reader.request_abandoned = true;
  // Later probes and plays of this disc then fail at once.
  if (DriveStoppedAnswering(outcome) && reader.drive_key) MarkDriveHung(*reader.drive_key);
  // Stop came meanwhile: nobody is to be told about this track any more.
  if (!KeepGoing(reader)) return TBlockRead::Stopped;
  if (reader.every_failure_fatal) return TBlockRead::Fatal;
  const TDriveOps& ops = *reader.drive.ops;
  TReadVerdict verdict = StreamReadVerdict(ops, outcome, reader.is_last_track, reader.ignore_read_errors);
  if (verdict == TReadVerdict::PassOver) return TBlockRead::Done;
  if (verdict == TReadVerdict::FatalWithMessage) message = ops.Describe(TDriveStep::StreamRead, outcome);
  return TBlockRead::Fatal;
}

TDriveOutcome ReadTrialBlock(const TOpenDrive& drive, uint8_t command_style, uint32_t lba, uint32_t count,
                             uint8_t* buffer, uint32_t buffer_bytes, int read_retries) {
  TSectorRead read;
  read.lba = lba;
  read.count = count;
  read.buffer = buffer;
  read.buffer_bytes = buffer_bytes;
  read.command_style = command_style;
  read.use = TReadUse::Trial;
  THostRetryTime retry_time;
  return ReadSectorsWithRetries(
      drive, read, read_retries, [](const void* time) { return (*static_cast<const THostRetryTime*>(time))(); },
      &retry_time);
}
