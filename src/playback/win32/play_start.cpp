// Play: the host's request to start one track. Up to three attempts prepare
// the drive, each through the next interface when the drive ignores read
// errors; the first prepared one starts the output and the reader thread.
#include "playback/win32/play_start.h"

#include <windows.h>

#include <memory>
#include <string>

#include "config/win32/settings_holder.h"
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

void TakeReadOptions(const TDrive& drive, TTrackReaderSetup& read) {
  read.buffer_size = UsableBufferSize(drive.BufferSize);
  read.command_style = drive.CommandStyle;
  read.speed = static_cast<uint16_t>(drive.Speed);
  read.read_retries = static_cast<int>(drive.ReadRetries);
  read.ignore_read_errors = drive.IgnoreReadErrors;
}

// The output, the host's announcements and the reader thread, which takes
// over the reader. False after Stop has released what was taken.
bool StartPlayback(In_Module& host, int32_t priority, std::unique_ptr<TTrackReader>& reader, bool deemphasis) {
  PlaybackState.Paused = false;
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
  if (!StartReaderThread(host, priority, reader, deemphasis)) {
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
  return s.TrackNumber != 0 || track.hidden_track;
}

int PlayTrack(In_Module& host, const TTrackName& track) {
  const TPlaybackState& s = PlaybackState;
  // A copy for this play: the ASPI address is resolved in its device table.
  TConfigurationValues settings;
  TAspiDeviceTable devices;
  if (!CopySettings(settings, devices)) return -2;
  const TDrive* drive = FindDriveIn(settings, track.drive);
  if (!drive) return -2;
  TPlaySetup setup;
  TTrackReaderSetup& read = setup.read;
  TakeReadOptions(*drive, read);
  read.address.drive = track.drive;
  read.serial = VolumeSerial(read.address.drive);
  read.drive_key = {read.address.drive, read.serial, *drive};
  // Its failure was told when it stopped answering; asking again would only
  // keep the host waiting once more.
  if (IsDriveHung(read.drive_key)) return -2;

  uint8_t active_interface = drive->Interface;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (attempt > 1) {
      if (!read.ignore_read_errors) break;
      active_interface = NextInterface(active_interface);
      read.read_toc_again = true;  // through the new interface
    }
    read.drive_ops = DriveOfInterface(active_interface);
    read.address.aspi_device_known = false;
    read.buffer_mask = 0;
    if (read.drive_ops && read.drive_ops->by_adapter)
      RouteToAspiDevice(devices, drive->DeviceNumber, read.address, read.buffer_mask);

    TPreparation preparation = PrepareInterface(setup);
    if (!setup.message.empty() && !read.ignore_read_errors) ShowPlaybackError(host, setup.message);
    if (preparation == TPreparation::NextAttempt) continue;
    if (preparation == TPreparation::LeaveAttempts) break;
    bool deemphasis = settings.DeEmphasis && HasPreEmphasis(setup.reader->Disc()->Toc, s.TrackNumber);
    if (!StartPlayback(host, settings.Priority, setup.reader, deemphasis)) return -2;
    // The interface that took over is kept for the drive; a start on the
    // third attempt went round the circle and leaves the setting alone.
    if (attempt == 2) KeepFallbackInterface(track, active_interface);
    return 0;
  }
  return setup.result;
}
