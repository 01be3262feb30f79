// What one reader thread works with: its copy of the playback state, taken
// when it starts, and the hand-over of its buffer and device between the
// thread and Stop (the rules are in reader_handoff.h). Shared by the reader's
// files only.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "device/drive_ops.h"
#include "host_api/host_records.h"
#include "playback/block_read.h"

enum TReaderJobState : int {
  kJobRunning,     // Stop has not given up on the thread
  kJobFinished,    // the thread is done with the job; Stop releases the resources
  kJobHandedOver,  // Stop has gone; the thread releases the resources itself
};

struct TReaderJob {
  TReaderJob() = default;
  TReaderJob(const TReaderJob&) = delete;
  TReaderJob& operator=(const TReaderJob&) = delete;
  ~TReaderJob() {
    if (wake) CloseHandle(wake);
  }

  In_Module* host = nullptr;  // the host's record: its output, visualisation, DSP and window
  TOpenDrive drive;  // closed by whoever releases the job's resources
  uint8_t command_style = 0;
  uint32_t buffer_size = 0;   // sectors
  uint32_t buffer_bytes = 0;  // buffer_size x 2352
  int read_retries = 1;
  bool ignore_read_errors = false;
  bool is_last_track = false;
  uint32_t track_start = 0;   // LBA
  uint32_t track_length = 0;  // sectors
  bool deemphasis = false;    // the output gets the track's samples de-emphasised
  uint8_t* buffer = nullptr;         // where reads land
  uint8_t* sample_buffer = nullptr;  // the allocation

  // A request that never completed keeps the buffer for the manager.
  bool request_abandoned = false;
  THungDriveKey drive_key;  // the drive as Play found it

  // Signalled by Stop and a seek (WakeReader) to end the reader's waits for
  // the output early; closed with the job.
  HANDLE wake = nullptr;

  HMODULE module = nullptr;  // the thread's reference on this module
  std::atomic<int> state{kJobRunning};
};

// True while the thread should go on: Running is set and Stop has not handed
// the job over (after which Running belongs to the next track).
bool KeepGoing(const TReaderJob& job);

// Reads count sectors from lba into the job's buffer through its drive.
TBlockRead ReadBlock(TReaderJob& job, uint32_t lba, uint32_t count, std::string& message);
