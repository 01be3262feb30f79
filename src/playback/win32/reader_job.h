// What one reader thread works with: its track reader (drive, buffer, disc)
// and what it hands the host, taken when it starts, and the hand-over of the
// job between the thread and Stop (the rules are in reader_handoff.h).
// Shared by the reader's files only.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

#include "host_api/host_records.h"
#include "playback/track_reader.h"

enum TReaderJobState : int {
  kJobRunning,     // Stop has not given up on the thread
  kJobFinished,    // the thread is done with the job; Stop deletes it
  kJobHandedOver,  // Stop has gone; the thread deletes the job itself
};

struct TReaderJob {
  TReaderJob() = default;
  TReaderJob(const TReaderJob&) = delete;
  TReaderJob& operator=(const TReaderJob&) = delete;
  ~TReaderJob() {
    if (wake) CloseHandle(wake);
  }

  In_Module* host = nullptr;  // the host's record: its output, visualisation, DSP and window
  // The track's reader; its drive is closed and its buffer released with the
  // job, whoever deletes it (a buffer a request never returned is kept).
  std::unique_ptr<TTrackReader> reader;
  bool deemphasis = false;    // the output gets the track's samples de-emphasised

  // Signalled by Stop and a seek (WakeReader) to end the reader's waits for
  // the output early; closed with the job.
  HANDLE wake = nullptr;

  HMODULE module = nullptr;  // the thread's reference on this module
  std::atomic<int> state{kJobRunning};
};

// True while the thread should go on: Running is set and Stop has not handed
// the job over (after which Running belongs to the next track).
bool KeepGoing(const TReaderJob& job);
