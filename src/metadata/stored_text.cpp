/*
 * Filters and shortens outside names byte by byte.
 */
#include "metadata/stored_text.h"

#include "common/unicode_text.h"

std::string DropControlCharacters(std::string_view value) {
  std::string result;
  result.reserve(value.size());
  for (char c : value) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) result += c;
  }
  return result;
}

std::string StoredName(std::string_view value) {
  // Dropped before the cut, so that control characters use up none of the limit.
  const std::string kept = DropControlCharacters(value);
  return std::string(CutUtf8(kept, kMaxNameBytes));
}
