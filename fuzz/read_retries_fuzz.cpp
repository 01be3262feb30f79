// The read-retries field of the drive dialog holds whatever the user typed:
// its number is always within 1..100, a plain number reads as itself (kept in
// range), and the arrows step from what the field reads.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/read_options.h"
#include "fuzz_check.h"

namespace {

// The field's text without the blanks around it, when it is a short plain number.
bool PlainNumber(std::string_view text, uint32_t& value) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  if (text.size() > 6) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const uint32_t retries = ReadRetriesFromText(text);
  FUZZ_REQUIRE(retries >= kMinReadRetries && retries <= kMaxReadRetries);
  uint32_t typed = 0;
  if (PlainNumber(text, typed))
    FUZZ_REQUIRE(retries == (typed < kMinReadRetries ? kMinReadRetries : typed > kMaxReadRetries ? kMaxReadRetries : typed));

  const uint32_t up = SteppedReadRetries(text, -1);
  const uint32_t down = SteppedReadRetries(text, 1);
  FUZZ_REQUIRE(SteppedReadRetries(text, 0) == retries);
  FUZZ_REQUIRE(up >= kMinReadRetries && up <= kMaxReadRetries && down >= kMinReadRetries && down <= kMaxReadRetries);
  FUZZ_REQUIRE(up >= down);
  // A huge step up from any number ends at the top.
  FUZZ_REQUIRE(SteppedReadRetries(text, INT32_MIN) == kMaxReadRetries);
  return 0;
}
