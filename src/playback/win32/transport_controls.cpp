#include "playback/win32/transport_controls.h"

#include <windows.h>

#include "device/toc.h"
#include "playback/playback_rules.h"
#include "playback/playback_state.h"
#include "playback/win32/playback_support.h"
#include "playback/win32/reader_handoff.h"
#include "playback/win32/reader_thread.h"

namespace {

constexpr DWORD kReaderEndWaitMs = 2000;

}  // namespace

void PausePlayback(In_Module& host) {
  PlaybackState.Paused = true;
  host.outMod->Pause(-1);
}

void UnPausePlayback(In_Module& host) {
  PlaybackState.Paused = false;
  host.outMod->Pause(0);
}

bool IsPlaybackPaused() { return PlaybackState.Paused; }

void StopPlayback(In_Module& host) {
  TPlaybackState& s = PlaybackState;
  // First, so that the reader calls the host no more and leaves its waits at
  // once: the output is closed with no reader inside it.
  StopStream();
  host.outMod->Close();
  // The reader's drive and buffer go with its job.
  if (s.ReaderThreadHandle) EndReaderThread(kReaderEndWaitMs);
  host.SAVSADeInit();
}

int PlaybackLengthMs() {
  return static_cast<int>(FramesToMilliseconds(static_cast<uint32_t>(PlaybackState.TrackLength)));
}

void SeekPlayback(In_Module& host, int time_ms) {
  TPlaybackState& s = PlaybackState;
  uint32_t offset = SeekOffset(static_cast<uint32_t>(time_ms), static_cast<uint32_t>(s.TrackLength));
  // A target past the end is played from the end: the output counts from there.
  bool limited = offset < MillisecondsToSectors(static_cast<uint32_t>(time_ms));
  SeekStream(host, static_cast<uint32_t>(s.TrackStart) + offset,
             limited ? static_cast<int>(FramesToMilliseconds(offset)) : time_ms);
}
