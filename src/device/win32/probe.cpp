#include "device/win32/probe.h"

#include <windows.h>

#include <string>

#include "common/common.h"
#include "config/win32/configuration_unit.h"
#include "device/win32/drives.h"
#include "host/locator.h"
#include "host/win32/lifecycle.h"
#include "playback/playback_state.h"

namespace {

// Only a drive letter reaches the system; a UNC path or a device name that the
// locator lets through is not a drive of ours.
bool IsLetterDrive(const std::string& drive) {
  if (drive.size() != 2 || drive[1] != ':') return false;
  char letter = AsciiUpper(drive[0]);
  return letter >= 'A' && letter <= 'Z';
}

// One TOC read through the drive's table on a drive opened for it alone.
bool ReadToc(const TDrive& settings, const TAspiDeviceTable& aspi, const std::string& drive, TDiscTOC& toc) {
  const TDriveOps* ops = DriveOfInterface(settings.Interface);
  if (!ops) return false;
  TDriveAddress address;
  address.drive = drive;
  address.toc_only = true;
  // An empty table already stands for unusable ASPI; a device number from a
  // hand-edited file must still name an entry.
  if (settings.DeviceNumber < aspi.AspiDeviceCount) {
    uint16_t entry = aspi.AspiDeviceAddress[settings.DeviceNumber];
    address.aspi_device_known = true;
    address.aspi_adapter = static_cast<uint8_t>(entry >> 8);
    address.aspi_target = static_cast<uint8_t>(entry & 0xFF);
  }
  TOpenDrive open;
  if (!OpenDrive(*ops, address, open).Ok()) return false;
  bool read_ok = ReadUsableToc(open, toc).Ok();
  CloseDrive(open);
  return read_ok;
}

}  // namespace

uint32_t VolumeSerial(const std::string& drive) {
  std::string root = drive + "\\";
  DWORD serial = 0;
  if (!GetVolumeInformationA(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) return 0;
  return serial;
}

bool ProbeDisc(std::string_view track_name) {
  std::string drive = DriveOfFile(track_name);
  if (!IsLetterDrive(drive)) return false;
  uint32_t serial = VolumeSerial(drive);
  if (serial != 0 && serial == PlaybackState.TocSerial) return true;

  TCFG& settings = GetConfiguration();
  const TDrive* drive_settings = settings.FindDrive(track_name);
  if (!drive_settings) return false;
  // Read apart and publish only a complete, usable TOC, so that a failed read
  // never leaves TocBuffer half-written under the serial of the disc before.
  TDiscTOC toc{};
  if (!ReadToc(*drive_settings, settings.AspiDevices, drive, toc)) return false;
  PlaybackState.TocBuffer = toc;
  PlaybackState.TocSerial = serial;
  return true;
}
