// Play: the host's request to start one track. Up to three attempts prepare
// the drive, each through the next interface when the drive ignores read
// errors; the first prepared one starts the output and the reader thread.
#include "playback/win32/play_start.h"

#include <windows.h>

#include <string>

#include "config/win32/settings_holder.h"
#include "device/aligned_buffer.h"
#include "device/win32/discovery.h"
#include "device/win32/drives.h"
#include "disc/locator.h"
#include "disc/win32/volume_serial.h"
#include "playback/hung_drives.h"
#include "playback/play_setup.h"
#include "playback/playback_rules.h"
#include "playback/playback_state.h"
#include "playback/win32/playback_support.h"
#include "playback/win32/reader_handoff.h"
#include "playback/win32/reader_thread.h"
#include "playback/win32/transport_controls.h"

namespace {

constexpr int kAttempts = 3;

void TakeReadOptions(const TDrive& drive) {
  TPlaybackState& s = PlaybackState;
  s.ActiveInterface = drive.Interface;
  s.BufferSize = static_cast<int>(UsableBufferSize(drive.BufferSize));
  s.CommandStyle = drive.CommandStyle;
  s.Speed = static_cast<int>(drive.Speed);
  s.ReadRetries = static_cast<int>(drive.ReadRetries);
  s.IgnoreReadErrors = drive.IgnoreReadErrors;
}

// The read buffer, the output, the host's announcements and the reader
// thread. False after Stop has released what was taken.
bool StartPlayback(In_Module& host, int32_t priority, uint16_t mask) {
  TPlaybackState& s = PlaybackState;
  uint32_t bytes = static_cast<uint32_t>(s.BufferSize) * kSectorBytes;
  s.SampleBuffer = AllocateSampleBuffer(bytes, mask);
  if (!s.SampleBuffer) {
    StopPlayback(host);
    return false;
  }
  uintptr_t start = reinterpret_cast<uintptr_t>(s.SampleBuffer);
  s.AlignedBuffer = s.SampleBuffer + (FirstAlignedAddress(start, mask) - start);
  s.Paused = false;

  int latency = host.outMod->Open(kSampleRate, kChannels, kBits, 0, 0);
  if (latency < 0) {
    StopPlayback(host);
    return false;
  }
  host.SetInfo(1411, 44, 2, 1);
  host.SAVSAInit(latency, kSampleRate);
  host.VSASetInfo(kSampleRate, kChannels);
  host.outMod->SetVolume(kHostApplyCurrentVolume);

  StartStream();
  if (!StartReaderThread(host, priority)) {
    StopPlayback(host);
    return false;
  }
  return true;
}

}  // namespace

bool TakePlayRequest(const TTrackName& track) {
  TPlaybackState& s = PlaybackState;
  s.CurrentFileName = track.file;
  s.TrackNumber = track.track;
  return s.TrackNumber != 0;
}

int PlayTrack(In_Module& host, const TTrackName& track) {
  TPlaybackState& s = PlaybackState;
  // A copy for this play: the ASPI address is resolved in its device table.
  TConfigurationValues settings;
  TAspiDeviceTable devices;
  if (!CopySettings(settings, devices)) return -2;
  const TDrive* drive = FindDriveIn(settings, track.drive);
  if (!drive) return -2;
  TakeReadOptions(*drive);
  TPlaySetup setup;
  setup.address.drive = track.drive;
  setup.serial = VolumeSerial(setup.address.drive);
  setup.drive_key = {setup.address.drive, setup.serial, *drive};
  // Its failure was told when it stopped answering; asking again would only
  // keep the host waiting once more.
  if (IsDriveHung(setup.drive_key)) return -2;
  s.PlayingDrive = setup.drive_key;

  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (attempt > 1) {
      if (!s.IgnoreReadErrors) break;
      s.ActiveInterface = NextInterface(s.ActiveInterface);
      setup.read_toc_again = true;  // through the new interface
    }
    setup.drive_ops = DriveOfInterface(s.ActiveInterface);
    setup.address.aspi_device_known = false;
    setup.buffer_mask = 0;
    if (setup.drive_ops && setup.drive_ops->by_adapter)
      RouteToAspiDevice(devices, drive->DeviceNumber, setup.address, setup.buffer_mask);

    TPreparation preparation = PrepareInterface(setup);
    if (!setup.message.empty() && !s.IgnoreReadErrors) ShowPlaybackError(host, setup.message);
    if (preparation == TPreparation::NextAttempt) continue;
    if (preparation == TPreparation::LeaveAttempts) break;
    s.Disc = setup.disc;
    s.DeEmphasis = settings.DeEmphasis && HasPreEmphasis(s.Disc->Toc, s.TrackNumber);
    if (!StartPlayback(host, settings.Priority, setup.buffer_mask)) return -2;
    // The interface that took over is kept for the drive; a start on the
    // third attempt went round the circle and leaves the setting alone.
    if (attempt == 2) KeepFallbackInterface(track, s.ActiveInterface);
    return 0;
  }
  return setup.result;
}
