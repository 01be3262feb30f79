/*
 * Reads the CD-Text packs of the disc in a track name's drive, through a drive opened for this one
 * request. The drive's settings choose the interface, and its table supplies the calls; an
 * interface without a CD-Text reader fails before the device is opened.
 */
#include "device/win32/disc_cd_text.h"

#include <string>

#include "config/win32/configuration_unit.h"
#include "device/win32/drives.h"
#include "host/locator.h"
#include "host/win32/lifecycle.h"

bool ReadDiscCdText(std::string_view track_name, std::vector<uint8_t>& packs) {
  // Emptied before the first early return, so a false from there leaves no packs of another disc.
  packs.clear();
  TCFG& settings = GetConfiguration();
  const TDrive* drive = settings.FindDrive(track_name);
  if (!drive) return false;
  const TDriveOps* ops = DriveOfInterface(drive->Interface);
  if (!ops || !ops->ReadCdText) return false;
  TDriveAddress address;
  address.drive = DriveOfFile(track_name);
  address.toc_only = true;  // one request and close, as the probe's TOC read
  const TAspiDeviceTable& aspi = settings.AspiDevices;
  if (drive->DeviceNumber < aspi.AspiDeviceCount) {
    // Adapter in the high byte, target in the low: 0x0103 is adapter 1, target 3.
    uint16_t entry = aspi.AspiDeviceAddress[drive->DeviceNumber];
    address.aspi_device_known = true;
    address.aspi_adapter = static_cast<uint8_t>(entry >> 8);
    address.aspi_target = static_cast<uint8_t>(entry & 0xFF);
  }
  TOpenDrive open;
  if (!OpenDrive(*ops, address, open).Ok()) return false;
  // The result is kept, not returned at once, so that a failed read still closes the drive.
  bool read_ok = ops->ReadCdText(open.state, packs).Ok();
  CloseDrive(open);
  return read_ok;
}
