/*
 * Defines the shared playback record and puts its device fields back to idle.
 */
#include "playback/playback_state.h"

TPlaybackState PlaybackState;

void ResetPlaybackState() {
  TPlaybackState& s = PlaybackState;
  // Nothing is closed or freed here, so the drive, buffer and thread must be released first.
  s.DeviceHandle = kNoDeviceHandle;
  s.TestedDrive.clear();
  s.TestedAddress = kNoTestedAddress;
  s.TestedBufferSize = 0;
  s.SampleBuffer = nullptr;
  s.AlignedBuffer = nullptr;
  s.ReaderThreadHandle = 0;
}

void ClosePlaybackDrive() {
  TOpenDrive drive = PlaybackDrive();
  CloseDrive(drive);
  PlaybackState.DeviceHandle = kNoDeviceHandle;
}
