// The track locator takes any byte string a playlist can hold.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/locator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view name(reinterpret_cast<const char*>(data), size);
  std::string drive = DriveOfFile(name);
  if (!drive.empty() && drive.back() != ':') __builtin_trap();
  TrackOfFile(name);
  ClaimsFile(name);
  return 0;
}
