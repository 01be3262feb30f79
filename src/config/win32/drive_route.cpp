#include "config/win32/drive_route.h"

#include "device/win32/drives.h"

bool FindDriveRoute(TCFG& settings, const TTrackName& track, TDriveRoute& route) {
  const TDrive* drive = settings.FindDrive(track);
  if (!drive) return false;
  route.ops = DriveOfInterface(drive->Interface);
  if (!route.ops) return false;
  route.address = TDriveAddress{};
  route.address.drive = track.drive;
  route.address.single_request = true;
  // An empty table already stands for unusable ASPI; a device number from a
  // hand-edited file must still name an entry.
  const TAspiDeviceTable& aspi = settings.AspiDevices;
  if (drive->DeviceNumber < aspi.AspiDeviceCount) {
    uint16_t entry = aspi.AspiDeviceAddress[drive->DeviceNumber];
    route.address.aspi_device_known = true;
    route.address.aspi_adapter = static_cast<uint8_t>(entry >> 8);
    route.address.aspi_target = static_cast<uint8_t>(entry & 0xFF);
  }
  return true;
}
