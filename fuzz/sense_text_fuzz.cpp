// Sense data is whatever the drive sent back, of any length: its text reads
// only the bytes there are (the rest count as 0), names the key and codes it
// found, and is plain printable text for a message box.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/error_texts.h"
#include "fuzz_check.h"

namespace {

void RequirePrintable(const std::string& text) {
  for (char c : text) FUZZ_REQUIRE(c >= 0x20 && c < 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the bytes given, so that AddressSanitizer sees any read past them.
  std::vector<uint8_t> sense(data, data + size);
  const std::string text = SenseText(sense.data(), sense.size());
  uint8_t padded[14] = {};
  std::memcpy(padded, data, size < sizeof padded ? size : sizeof padded);
  FUZZ_REQUIRE(text == SenseText(padded, sizeof padded));
  if (size == 0) FUZZ_REQUIRE(text == SenseText(nullptr, 0));

  char expected[128];
  const unsigned key = padded[2] & 0x0F;
  std::snprintf(expected, sizeof expected, "Sense key: 0x%x (%s) Sense code: 0x%x 0x%x", key,
                SenseKeyNames[key], padded[12], padded[13]);
  FUZZ_REQUIRE(text.compare(0, std::strlen(expected), expected) == 0);
  FUZZ_REQUIRE(text.size() == std::strlen(expected) || text.back() == ')');
  RequirePrintable(text);

  if (size >= 1) {
    const std::string status = AspiStatusText(data[0]);
    FUZZ_REQUIRE(status.compare(0, 14, "ASPI error: 0x") == 0);
    RequirePrintable(status);
  }
  return 0;
}
