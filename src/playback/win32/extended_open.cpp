/*
 * Turns a track name and a copy of the drive's settings into a handle for an open extended read.
 * One setup is filled from the settings, then pointed at an interface before each attempt to
 * prepare the reader. The first attempt that succeeds hands the reader over for a handle, and any
 * other ending returns 0 with a length of 0.
 */
#include "playback/win32/extended_open.h"

#include <memory>
#include <new>
#include <string>

#include "config/settings_values.h"
#include "config/win32/settings_holder.h"
#include "device/aspi_device_scan.h"
#include "device/c2_pointers.h"
#include "device/win32/discovery.h"
#include "device/win32/drives.h"
#include "disc/locator.h"
#include "disc/win32/volume_serial.h"
#include "playback/extended_handles.h"
#include "playback/extended_read.h"
#include "playback/playback_rules.h"

namespace {

constexpr int kAttempts = 3;

TExtendedReadSetup SetupOf(const TDrive& drive, uint32_t track, const std::string& drive_name, uint32_t serial) {
  TExtendedReadSetup setup;
  setup.address.drive = drive_name;
  setup.track = track;
  setup.buffer_size = UsableBufferSize(drive.BufferSize);
  setup.command_style = drive.CommandStyle;
  setup.speed = static_cast<uint16_t>(drive.Speed);
  setup.read_retries = static_cast<int>(drive.ReadRetries);
  setup.ignore_read_errors = drive.IgnoreReadErrors;
  setup.secure = drive.SecureRead;
  setup.capabilities = drive.Capabilities;
  setup.serial = serial;
  setup.read_offset = drive.ReadOffset;
  setup.drive_key = {drive_name, serial, drive};
  return setup;
}

// The table and address of one interface; ASPI reaches the drive by the
// system's address for its letter, resolved in the caller's copy of the
// device table, in requests as large as its adapter moves.
void RouteThrough(uint8_t interface_number, const TDrive& drive, TAspiDeviceTable& devices,
                  TExtendedReadSetup& setup) {
  // The setup is reused between attempts, so whatever an earlier ASPI attempt put into these
  // fields is reset first. Without that, a buffer size cut to fit an adapter would carry over to
  // the next interface.
  setup.drive_ops = DriveOfInterface(interface_number);
  setup.address.aspi_device_known = false;
  setup.buffer_mask = 0;
  setup.buffer_size = UsableBufferSize(drive.BufferSize);
  if (!setup.drive_ops || !setup.drive_ops->by_adapter) return;
  RouteToAspiDevice(devices, drive.DeviceNumber, setup.address, setup.buffer_mask);
  // A secure read may ask for each sector's C2 pointers too.
  if (setup.address.aspi_device_known)
    setup.buffer_size = AspiRipSectors(setup.buffer_size, AspiAdapterMaxTransfer(devices, setup.address.aspi_adapter),
                                       setup.secure ? kSectorWithC2Bytes : kSectorBytes);
}

}  // namespace

intptr_t OpenExtendedTrack(const TTrackName& track, const TDrive& drive, TAspiDeviceTable& devices,
                           uint32_t& sectors) {
  sectors = 0;
  if (track.track == 0 && !track.hidden_track) return 0;
  TExtendedReadSetup setup = SetupOf(drive, track.track, track.drive, VolumeSerial(track.drive));
  // The key holds the volume serial, so the serial has to be read before this check.
  if (IsDriveHung(setup.drive_key)) return 0;

  auto read = std::unique_ptr<TExtendedRead>(new (std::nothrow) TExtendedRead);
  if (!read) return 0;
  uint8_t interface_number = drive.Interface;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (attempt > 1) {
      // A drive that does not ignore read errors gets one attempt, through its own interface; one
      // that does gets up to kAttempts, each through the next interface.
      if (!drive.IgnoreReadErrors) break;
      interface_number = NextInterface(interface_number);
      setup.read_toc_again = true;  // through the new interface, as Play does
    }
    RouteThrough(interface_number, drive, devices, setup);
    TPreparation preparation = read->Prepare(setup);
    if (preparation == TPreparation::NextAttempt) continue;
    if (preparation == TPreparation::LeaveAttempts) break;
    // Preparing may have taught the reader more about the drive than the caller's copy holds, so
    // only a difference is stored. This and the length must be taken before the move below, which
    // leaves read null.
    if (read->Reader().Capabilities() != drive.Capabilities) KeepDriveCapabilities(track, read->Reader().Capabilities());
    sectors = read->TrackSectors();
    intptr_t handle = AdoptExtendedRead(std::move(read));
    // No handle means no open read, so the length goes back to 0 to match.
    if (handle == 0) sectors = 0;
    return handle;
  }
  return 0;
}
