// The host's transport callbacks. They run on the host's main thread while
// the reader thread may be running; Stop is the one place where a track's
// thread, buffer and device are released.
#include <windows.h>

#include "device/toc.h"
#include "host/win32/callbacks.h"
#include "playback/playback_rules.h"
#include "playback/playback_state.h"
#include "playback/win32/playback_support.h"
#include "playback/win32/reader_handoff.h"
#include "playback/win32/reader_thread.h"

namespace {

constexpr DWORD kReaderEndWaitMs = 2000;

Out_Module& Output() { return *ModuleRecord().outMod; }

}  // namespace

void HOST_CALL Pause() {
  PlaybackState.Paused = true;
  Output().Pause(-1);
}

void HOST_CALL UnPause() {
  PlaybackState.Paused = false;
  Output().Pause(0);
}

int HOST_CALL IsPaused() { return PlaybackState.Paused ? -1 : 0; }

void HOST_CALL Stop() {
  TPlaybackState& s = PlaybackState;
  // First, so that the reader calls the host no more and leaves its waits at
  // once: the output is closed with no reader inside it.
  StopStream();
  Output().Close();
  TReaderRelease release;
  if (s.ReaderThreadHandle) release = EndReaderThread(kReaderEndWaitMs);
  if (s.SampleBuffer) {
    if (release.buffer) ReleaseSampleBuffer(s.SampleBuffer);
    s.SampleBuffer = nullptr;
    s.AlignedBuffer = nullptr;
  }
  if (s.DeviceHandle != kNoDeviceHandle) {
    if (release.device) ClosePlaybackDrive();
    s.DeviceHandle = kNoDeviceHandle;
  }
  ModuleRecord().SAVSADeInit();
}

int HOST_CALL GetLength() {
  return static_cast<int>(FramesToMilliseconds(static_cast<uint32_t>(PlaybackState.TrackLength)));
}

int HOST_CALL GetOutputTime() { return Output().GetOutputTime(); }

void HOST_CALL SetOutputTime(int time_ms) {
  TPlaybackState& s = PlaybackState;
  uint32_t offset = SeekOffset(static_cast<uint32_t>(time_ms), static_cast<uint32_t>(s.TrackLength));
  // A target past the end is played from the end: the output counts from there.
  bool limited = offset < MillisecondsToSectors(static_cast<uint32_t>(time_ms));
  SeekStream(static_cast<uint32_t>(s.TrackStart) + offset,
             limited ? static_cast<int>(FramesToMilliseconds(offset)) : time_ms);
}

void HOST_CALL SetVolume(int volume) { Output().SetVolume(volume); }

void HOST_CALL SetPan(int pan) { Output().SetPan(pan); }
