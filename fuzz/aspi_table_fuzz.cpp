// INQUIRY data comes from whatever device sits on the bus: the table takes
// any bytes, each 36 of them one device, and every name stays terminated.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "device/aspi_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TAspiDeviceTable table{};
  for (size_t at = 0; at < size; at += 36) {
    uint8_t inquiry[36] = {};
    std::memcpy(inquiry, data + at, size - at < 36 ? size - at : 36);
    if (IsCdDeviceType(inquiry[0])) AddAspiDevice(table, inquiry[1], inquiry[2], inquiry);
  }
  if (table.AspiDeviceCount > kMaxAspiDevices) __builtin_trap();
  for (unsigned i = 0; i < table.AspiDeviceCount; ++i)
    if (table.AspiDeviceName[i][kAspiDeviceNameSize - 1] != '\0') __builtin_trap();
  return 0;
}
