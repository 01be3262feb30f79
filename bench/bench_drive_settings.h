// The settings the benchmarks give the plug-in: drive D through one interface
// with a buffer of the given sectors, and no lookups.
#pragma once

#include <cstdint>
#include <string>

#include "win32/plugin_session.h"

inline SettingsList DriveSettings(uint8_t interface_value, int buffer_size) {
  std::string d = "D:\\";
  return {{"UseCDDB", "0"},
          {"UseLocalCDDB", "0"},
          {"InterfaceOf" + d, std::to_string(interface_value)},
          {"BufferSizeOf" + d, std::to_string(buffer_size)},
          {"DeviceNumberOf" + d, "0"}};
}
