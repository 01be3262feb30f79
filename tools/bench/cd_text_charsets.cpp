/*
 * Recodes UTF-8 text to ISO 8859-1 and names the first character an encoder refuses, both by way
 * of UTF-16 units.
 */
#include "cd_text_charsets.h"

#include <cstdio>

#include "common/unicode_text.h"

bool Latin1OfUtf8(std::string_view utf8, std::string& latin1) {
  if (ValidUtf8(utf8) != utf8) return false;
  latin1.clear();
  for (char16_t unit : Utf16FromUtf8(utf8)) {
    // Surrogates are above 0xFF too, so characters beyond U+FFFF are refused here as well.
    if (unit > 0xFF) return false;
    latin1 += static_cast<char>(unit);
  }
  return true;
}

std::string FirstCharacterOutside(std::string_view utf8, TCharsetEncoder encode) {
  std::u16string units = Utf16FromUtf8(utf8);
  for (size_t i = 0; i < units.size();) {
    bool pair = units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size();
    std::u16string_view character(units.data() + i, pair ? 2 : 1);
    std::string encoded;
    if (!encode(Utf8FromUtf16(character), encoded)) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      char32_t code = pair ? 0x10000 + ((character[0] - 0xD800u) << 10) + (character[1] - 0xDC00u) : character[0];
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
      return name;
    }
    i += character.size();
  }
  return "";
}
