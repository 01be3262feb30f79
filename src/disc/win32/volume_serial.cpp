/*
 * Queries the drive's root directory: "D:" becomes "D:\", since the Windows call requires the
 * trailing backslash.
 */
#include "disc/win32/volume_serial.h"

#include <windows.h>

uint32_t VolumeSerial(const std::string& drive) {
  std::string root = drive + "\\";
  DWORD serial = 0;
  if (!GetVolumeInformationA(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) return 0;
  return serial;
}
