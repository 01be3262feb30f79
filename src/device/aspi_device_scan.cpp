/*
 * Turns adapter and INQUIRY answers into entries of the ASPI device table, and answers from that
 * table what alignment and transfer size an adapter needs. Devices get the next free number in the
 * order they are added.
 */
#include "device/aspi_device_scan.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "device/drive_identity.h"

uint8_t AspiTargetsToScan(uint8_t reported_max_targets) {
  return (reported_max_targets == 8 || reported_max_targets == 16) ? reported_max_targets : 8;
}

bool IsCdDeviceType(uint8_t inquiry_byte0) { return (inquiry_byte0 & 0x1F) == kPeripheralTypeCd; }

void MakeAspiDeviceName(const uint8_t inquiry[36], char name[kAspiDeviceNameSize]) {
  TDriveIdentity identity = IdentityOfInquiry(inquiry);
  std::string full = identity.vendor + " " + identity.product;
  size_t length = full.size() < kAspiDeviceNameSize - 1 ? full.size() : kAspiDeviceNameSize - 1;
  std::memcpy(name, full.data(), length);
  // length is at most 24, so at least one terminating zero is written and nothing of an earlier
  // name remains.
  std::memset(name + length, 0, kAspiDeviceNameSize - length);
}

bool AddAspiDevice(TAspiDeviceTable& table, uint8_t adapter, uint8_t target, const uint8_t inquiry[36]) {
  uint8_t n = table.AspiDeviceCount;
  if (n >= kMaxAspiDevices) return false;
  // Adapter 1, target 3 gives 0x0103.
  table.AspiDeviceAddress[n] = static_cast<uint16_t>(adapter * 256 + target);
  MakeAspiDeviceName(inquiry, table.AspiDeviceName[n]);
  table.AspiDeviceCount = n + 1;
  return true;
}

uint16_t AspiAdapterMask(const TAspiDeviceTable& table, uint8_t adapter) {
  return adapter < kMaxAspiAdapters ? table.AspiAdapterAlignment[adapter] : 0;
}

uint32_t AspiAdapterMaxTransfer(const TAspiDeviceTable& table, uint8_t adapter) {
  return adapter < kMaxAspiAdapters ? table.AspiAdapterMaxTransfer[adapter] : 0;
}

uint32_t AspiRipSectors(uint32_t buffer_sectors, uint32_t max_transfer, uint32_t sector_bytes) {
  if (max_transfer == 0) return buffer_sectors;
  // With 65536 bytes per request, 2352-byte sectors give 27 and 2646-byte ones 24. A limit below
  // one sector divides to 0 and is raised to 1.
  return std::clamp<uint32_t>(max_transfer / sector_bytes, 1, kMaxAspiRipSectors);
}
