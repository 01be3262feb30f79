// The reader's read of one block: the one retry rule over the drive's table,
// then the verdict on a read that did not deliver. Runs on the reader thread.
#pragma once

#include <cstdint>
#include <string>

#include "device/drive_ops.h"
#include "playback/hung_drives.h"

struct TBlockReader {
  TOpenDrive drive;
  uint8_t command_style = 0;
  uint8_t* buffer = nullptr;  // where reads land
  uint32_t buffer_bytes = 0;  // the transfer length of every read: the whole buffer
  int read_retries = 1;
  bool ignore_read_errors = false;
  bool is_last_track = false;
  // Every read that does not deliver is Fatal, whatever errors are ignored:
  // a rip must never take what a failed read left in the buffer.
  bool every_failure_fatal = false;
  // Asked between attempts and after a failure: false once Stop has come.
  bool (*keep_going)(const void* context) = nullptr;
  const void* context = nullptr;
  // Set when a request never completed: the buffer must then never be freed.
  bool request_abandoned = false;
  // Marked hung when a request stops answering; null: nothing is marked.
  const THungDriveKey* drive_key = nullptr;
};

// How reading one block ended.
enum class TBlockRead {
  Done,     // the buffer holds the block, or the failure was passed over
  Stopped,  // Stop came during the read
  Fatal,    // playback ends; message says why (empty: end without a message)
};

TBlockRead ReadBlock(TBlockReader& reader, uint32_t lba, uint32_t count, std::string& message);

// The trial read of a setup: count sectors from lba into buffer (buffer_bytes,
// the transfer length), as a trial. It runs where a caller waits for it, so
// its retries stop after a few seconds whatever the setting.
TDriveOutcome ReadTrialBlock(const TOpenDrive& drive, uint8_t command_style, uint32_t lba, uint32_t count,
                             uint8_t* buffer, uint32_t buffer_bytes, int read_retries);
