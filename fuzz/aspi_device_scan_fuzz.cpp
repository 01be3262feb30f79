// INQUIRY data comes from whatever device sits on the bus: the table takes
// any bytes, each 36 of them one device found at adapter byte 1 and target
// byte 2, and lists exactly the CD devices that fit, in order, each named
// from its vendor and product fields and terminated.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "device/aspi_device_scan.h"
#include "fuzz_check.h"

namespace {

std::string_view Trimmed(const uint8_t* field, size_t size) {
  while (size > 0 && field[size - 1] == ' ') --size;
  return std::string_view(reinterpret_cast<const char*>(field), size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TAspiDeviceTable table{};
  std::vector<std::vector<uint8_t>> cd_devices;
  for (size_t at = 0; at < size; at += 36) {
    std::vector<uint8_t> inquiry(36, 0);
    std::memcpy(inquiry.data(), data + at, size - at < 36 ? size - at : 36);
    if (!IsCdDeviceType(inquiry[0])) continue;
    bool added = AddAspiDevice(table, inquiry[1], inquiry[2], inquiry.data());
    FUZZ_REQUIRE(added == (cd_devices.size() < kMaxAspiDevices));
    if (added) cd_devices.push_back(inquiry);
  }
  FUZZ_REQUIRE(table.AspiDeviceCount == cd_devices.size());
  for (unsigned i = 0; i < table.AspiDeviceCount; ++i) {
    const std::vector<uint8_t>& inquiry = cd_devices[i];
    FUZZ_REQUIRE(table.AspiDeviceAddress[i] == (inquiry[1] << 8 | inquiry[2]));
    const char* name = table.AspiDeviceName[i];
    FUZZ_REQUIRE(name[kAspiDeviceNameSize - 1] == '\0');
    // The name is the full "vendor product" text cut to the table's size; a NUL
    // inside the fields ends it early, as it would for any C string.
    std::string full(Trimmed(inquiry.data() + 8, 8));
    full += ' ';
    full += Trimmed(inquiry.data() + 16, 16);
    full = full.substr(0, kAspiDeviceNameSize - 1);
    FUZZ_REQUIRE(std::memcmp(name, full.data(), full.size()) == 0);
    for (size_t c = full.size(); c < kAspiDeviceNameSize; ++c) FUZZ_REQUIRE(name[c] == '\0');
  }
  return 0;
}
