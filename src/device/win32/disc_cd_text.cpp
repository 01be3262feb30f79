#include "device/win32/disc_cd_text.h"

#include <windows.h>

#include <string>

#include "config/win32/configuration_unit.h"
#include "device/win32/cd_text_read.h"
#include "device/win32/cdaspi.h"
#include "device/win32/cdwin32.h"
#include "host/locator.h"
#include "host/win32/lifecycle.h"

namespace {

bool ReadThroughDevice(const std::string& drive, DWORD access, bool (*read)(HANDLE, std::vector<uint8_t>&),
                       std::vector<uint8_t>& packs) {
  HANDLE device = OpenCDDevice(drive.c_str(), access);
  if (device == INVALID_HANDLE_VALUE) return false;
  bool read_ok = read(device, packs);
  CloseHandle(device);
  return read_ok;
}

}  // namespace

bool ReadDiscCdText(std::string_view track_name, std::vector<uint8_t>& packs) {
  packs.clear();
  TCFG& settings = GetConfiguration();
  const TDrive* drive = settings.FindDrive(track_name);
  if (!drive) return false;
  std::string name = DriveOfFile(track_name);
  switch (drive->Interface) {
    case kInterfaceAspi: {
      const TAspiDeviceTable& aspi = settings.AspiDevices;
      if (drive->DeviceNumber >= aspi.AspiDeviceCount) return false;
      uint16_t address = aspi.AspiDeviceAddress[drive->DeviceNumber];
      return AspiReadCdText(TAspiTarget{static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address & 0xFF)},
                            packs);
    }
    case kInterfaceSpti:
      return ReadThroughDevice(name, GENERIC_READ | GENERIC_WRITE, SptiReadCdText, packs);
    case kInterfaceWin32:
      return ReadThroughDevice(name, GENERIC_READ, CdromReadCdText, packs);
    default:
      return false;
  }
}
