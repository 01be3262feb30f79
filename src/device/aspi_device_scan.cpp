#include "device/aspi_device_scan.h"

#include <cstring>

namespace {

// Length of a blank-padded field once its trailing blanks are gone.
size_t TrimmedLength(const uint8_t* field, size_t size) {
  while (size > 0 && field[size - 1] == ' ') --size;
  return size;
}

}  // namespace

uint8_t AspiTargetsToScan(uint8_t reported_max_targets) {
  return (reported_max_targets == 8 || reported_max_targets == 16) ? reported_max_targets : 8;
}

bool IsCdDeviceType(uint8_t inquiry_byte0) { return (inquiry_byte0 & 0x1F) == kPeripheralTypeCd; }

void MakeAspiDeviceName(const uint8_t inquiry[36], char name[kAspiDeviceNameSize]) {
  char full[8 + 1 + 16];
  size_t vendor = TrimmedLength(inquiry + 8, 8);
  size_t product = TrimmedLength(inquiry + 16, 16);
  std::memcpy(full, inquiry + 8, vendor);
  full[vendor] = ' ';
  std::memcpy(full + vendor + 1, inquiry + 16, product);
  size_t length = vendor + 1 + product;
  if (length > kAspiDeviceNameSize - 1) length = kAspiDeviceNameSize - 1;
  std::memcpy(name, full, length);
  std::memset(name + length, 0, kAspiDeviceNameSize - length);
}

bool AddAspiDevice(TAspiDeviceTable& table, uint8_t adapter, uint8_t target, const uint8_t inquiry[36]) {
  uint8_t n = table.AspiDeviceCount;
  if (n >= kMaxAspiDevices) return false;
  table.AspiDeviceAddress[n] = static_cast<uint16_t>(adapter * 256 + target);
  MakeAspiDeviceName(inquiry, table.AspiDeviceName[n]);
  table.AspiDeviceCount = n + 1;
  return true;
}

uint16_t AspiAdapterMask(const TAspiDeviceTable& table, uint8_t adapter) {
  return adapter < kMaxAspiAdapters ? table.AspiAdapterAlignment[adapter] : 0;
}
