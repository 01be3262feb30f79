/*
 * Takes the drive and track number out of a name by text search alone, and decides which names the
 * plug-in claims. ParseTrackName gathers both parts and tells a written track 0 from a missing
 * number.
 */
#include "disc/locator.h"

#include "common/common.h"

namespace {

// Keeps the text after the first occurrence of prefix, if there is one.
void DropThroughFirst(std::string& text, std::string_view prefix) {
  size_t at = text.find(prefix);
  if (at != std::string::npos) text.erase(0, at + prefix.size());
}

}  // namespace

std::string DriveOfFile(std::string_view name) {
  std::string rest = AsciiLowerCase(name);
  DropThroughFirst(rest, "cd://");
  DropThroughFirst(rest, "cda://");
  size_t colon = rest.find(':');
  if (colon != std::string::npos) return AsciiUpperCase(rest.substr(0, colon + 1));
  size_t comma = rest.find(',');
  if (comma != std::string::npos) return AsciiUpperCase(rest.substr(0, comma)) + ":";
  return "";
}

uint32_t TrackOfFile(std::string_view name) {
  size_t i = 0;
  while (i < name.size() && (name[i] < '0' || name[i] > '9')) ++i;
  uint64_t value = 0;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    value = value * 10 + static_cast<unsigned>(name[i] - '0');
    // Tested after each digit, so value stays far below the 64-bit limit.
    if (value > UINT32_MAX) return 0;  // the whole run is void, not just its tail
  }
  return static_cast<uint32_t>(value);
}

TTrackName ParseTrackName(std::string_view name) {
  TTrackName parsed;
  parsed.file = std::string(name);
  parsed.drive = DriveOfFile(name);
  parsed.track = TrackOfFile(name);
  // The first run of digits, as TrackOfFile reads it, made of zeros only.
  const size_t start = name.find_first_of("0123456789");
  if (start != std::string_view::npos) {
    const std::string_view run = name.substr(start, name.find_first_not_of("0123456789", start) - start);
    // TrackOfFile also returns 0 for a name without digits or an overflowing run; neither passes
    // as hidden here.
    parsed.hidden_track = run.find_first_not_of('0') == std::string_view::npos;
  }
  return parsed;
}

bool ClaimsFile(std::string_view name) {
  std::string lower = AsciiLowerCase(name);
  size_t dot = lower.rfind('.');
  // The extension must end the name: track01.cda passes, track01.cda.bak does not.
  if (dot != std::string::npos && lower.find_first_of("\\:", dot) == std::string::npos &&
      lower.compare(dot, std::string::npos, ".cda") == 0)
    return true;
  return lower.find("cd://") != std::string::npos || lower.find("cda://") != std::string::npos;
}
