#include "config/win32/drive_route.h"

#include "device/win32/drives.h"

bool FindDriveRoute(const TDrive& drive, const TAspiDeviceTable& aspi, const std::string& drive_name,
                    TDriveRoute& route) {
  route.ops = DriveOfInterface(drive.Interface);
  if (!route.ops) return false;
  route.address = TDriveAddress{};
  route.address.drive = drive_name;
  route.address.single_request = true;
  // An empty table already stands for unusable ASPI; a device number from a
  // hand-edited file must still name an entry.
  if (drive.DeviceNumber < aspi.AspiDeviceCount) {
    uint16_t entry = aspi.AspiDeviceAddress[drive.DeviceNumber];
    route.address.aspi_device_known = true;
    route.address.aspi_adapter = static_cast<uint8_t>(entry >> 8);
    route.address.aspi_target = static_cast<uint8_t>(entry & 0xFF);
  }
  return true;
}
