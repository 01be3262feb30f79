// The module-wide record of the playing track, its device, buffer and thread.
// System handles are kept as integers so that the record needs no Windows
// header.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "device/drive_ops.h"
#include "device/toc.h"
#include "disc/drive_discs.h"
#include "playback/hung_drives.h"

constexpr uint16_t kNoTestedAddress = 0xFFFF;

struct TPlaybackState {
  bool Paused = false;
  // The track's open drive: the table it was opened through and its state;
  // kNoDeviceHandle when none is open.
  const TDriveOps* Drive = nullptr;
  TDriveState DeviceHandle = 0;
  uint8_t CommandStyle = 0;
  int Speed = 0;
  std::string TestedDrive;    // drive whose full-size trial read succeeded (SPTI, Win32)
  uint16_t TestedAddress = 0; // adapter * 256 + target of that read (ASPI); kNoTestedAddress when none
  int TestedBufferSize = 0;
  uint8_t ActiveInterface = 0;
  int BufferSize = 0;
  int ReadRetries = 0;
  bool IgnoreReadErrors = false;
  std::string CurrentFileName;
  unsigned TrackNumber = 0;
  int TrackStart = 0;   // LBA
  int TrackLength = 0;  // sectors
  bool DeEmphasis = false;  // the track has pre-emphasis and the setting asks to undo it
  // The reader's next LBA and the seek hand-over. While a reader thread runs,
  // these two and Running are shared with it by the rules of
  // playback/win32/reader_handoff.h.
  int Position = 0;
  bool SeekRequested = false;
  // The disc the track is played from, as the play setup found it.
  TDiscRef Disc;
  intptr_t ReaderThreadHandle = 0;
  uint8_t* SampleBuffer = nullptr;   // the allocation; freed by Stop only
  uint8_t* AlignedBuffer = nullptr;  // where reads land, inside SampleBuffer
  std::atomic<bool> Running{false};
  // The drive of the last Play, with its disc and options: what the reader
  // marks hung when its drive stops answering.
  THungDriveKey PlayingDrive;
};

extern TPlaybackState PlaybackState;

// The open drive as its table's functions take it.
inline TOpenDrive PlaybackDrive() { return {PlaybackState.Drive, PlaybackState.DeviceHandle}; }
// Closes the open drive, if any, and marks the state as having none.
void ClosePlaybackDrive();

// Idle values for the device, buffer, thread and trial-read fields; the track
// fields and the table of contents are left as they are.
void ResetPlaybackState();
