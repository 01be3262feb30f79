// The table of ASPI CD devices found at start-up. The settings object embeds
// it; it is never written to the settings file.
#pragma once

#include <cstdint>

constexpr unsigned kMaxAspiDevices = 16;
constexpr unsigned kMaxAspiAdapters = 16;
constexpr unsigned kAspiDeviceNameSize = 25;  // 24 characters and the terminating zero

struct TAspiDeviceTable {
  uint16_t AspiDeviceAddress[kMaxAspiDevices];  // adapter in the high byte, target in the low
  char AspiDeviceName[kMaxAspiDevices][kAspiDeviceNameSize];
  uint8_t AspiDeviceCount;
  uint8_t AspiAdapterCount;
  uint16_t AspiAdapterAlignment[kMaxAspiAdapters];  // by adapter number
  uint32_t AspiAdapterMaxTransfer[kMaxAspiAdapters];  // bytes one request may move, by adapter; 0: not said
  bool AspiAddressResolved[kMaxAspiDevices];       // by device number
};
