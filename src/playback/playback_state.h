// The module-wide record of the playing track, as the transport controls
// and track titles need it: the track, its position and the seek hand-over,
// the reader thread, and the trial read that proved a drive's buffer. The
// drive, the buffer and the disc are the reader's (track_reader.h), owned by
// the reader thread's job. System handles are kept as integers so that the
// record needs no Windows header.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "playback/track_reader.h"

struct TPlaybackState {
  bool Paused = false;
  TProvenTrial Tested;  // the last full-buffer trial read that succeeded
  std::string CurrentFileName;
  unsigned TrackNumber = 0;
  int TrackStart = 0;   // LBA
  int TrackLength = 0;  // sectors
  // The reader's next LBA and the seek hand-over. While a reader thread runs,
  // these two and Running are shared with it by the rules of
  // playback/win32/reader_handoff.h.
  int Position = 0;
  bool SeekRequested = false;
  intptr_t ReaderThreadHandle = 0;
  std::atomic<bool> Running{false};
};

extern TPlaybackState PlaybackState;

// Idle values for the thread and trial-read fields; the track fields are
// left as they are.
void ResetPlaybackState();
