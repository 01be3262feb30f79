// The track locator takes any byte string a playlist can hold: the drive it
// names is a letter text ending in one ":", the track is the name's first
// digit run, and letter case never changes what a name means.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/common.h"
#include "fuzz_check.h"
#include "disc/locator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view name(reinterpret_cast<const char*>(data), size);
  const std::string drive = DriveOfFile(name);
  const uint32_t track = TrackOfFile(name);
  const bool claimed = ClaimsFile(name);

  if (!drive.empty()) {
    FUZZ_REQUIRE(drive.back() == ':' && drive.find(':') == drive.size() - 1);
    FUZZ_REQUIRE(drive == AsciiUpperCase(drive));
    FUZZ_REQUIRE(drive.size() <= name.size() + 1);
  }
  // A name without ":" or "," names no drive.
  if (name.find_first_of(":,") == std::string_view::npos) FUZZ_REQUIRE(drive.empty());

  // The track number is the first digit run when it fits in 32 bits.
  size_t first = name.find_first_of("0123456789");
  if (first == std::string_view::npos) {
    FUZZ_REQUIRE(track == 0);
  } else {
    size_t end = name.find_first_not_of("0123456789", first);
    std::string_view digits = name.substr(first, end == std::string_view::npos ? end : end - first);
    size_t significant = digits.find_first_not_of('0');
    if (significant == std::string_view::npos) {
      FUZZ_REQUIRE(track == 0);
    } else if (digits.size() - significant < 10) {
      FUZZ_REQUIRE(DecimalText(track) == digits.substr(significant));
    } else if (digits.size() - significant > 10) {
      FUZZ_REQUIRE(track == 0);
    }
  }

  const std::string upper = AsciiUpperCase(name);
  const std::string lower = AsciiLowerCase(name);
  for (const std::string& folded : {upper, lower}) {
    FUZZ_REQUIRE(DriveOfFile(folded) == drive);
    FUZZ_REQUIRE(TrackOfFile(folded) == track);
    FUZZ_REQUIRE(ClaimsFile(folded) == claimed);
  }
  // Both locator forms are claimed wherever they stand.
  if (lower.find("cd://") != std::string::npos) FUZZ_REQUIRE(claimed);
  return 0;
}
