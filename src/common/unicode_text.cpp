/*
 * Converts between UTF-8, UTF-16 and single-byte text one code point at a time, with AppendUtf8 as
 * the encoder and DecodeUtf8 as the decoder. The loops over UTF-8 step on by the length that
 * DecodeUtf8 sets; it is at least 1, so they end on any input. A malformed byte costs one
 * replacement character, and decoding resumes at the very next byte.
 */
#include "common/unicode_text.h"

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Checks nothing: the caller passes no surrogate and nothing above 0x10FFFF. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes the character at text[at], setting its length; U+FFFD with length 1
// for a byte that starts no well-formed character.
char32_t DecodeUtf8(std::string_view text, size_t at, size_t& length) {
  length = 1;
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return lead;
  size_t extra = 0;
  char32_t c = 0, lowest = 0;
  // C0 and C1 are left out because they could only start overlong forms; the last range ends at F4
  // because higher leads exceed 0x10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, c = lead & 0x1F, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, c = lead & 0x0F, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, c = lead & 0x07, lowest = 0x10000;
  } else {
    return kReplacementCharacter;
  }
  // The remaining size counts the lead byte too, so a three-byte character (extra 2) with two
  // bytes left is refused before the loop can read past the end.
  if (text.size() - at <= extra) return kReplacementCharacter;
  for (size_t i = 1; i <= extra; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if (!IsContinuation(byte)) return kReplacementCharacter;
    c = (c << 6) | (byte & 0x3F);
  }
  // The range of the lead byte does not rule out every overlong form: E0 80 80 decodes to 0, which
  // is below the 0x800 that three bytes must reach.
  if (c < lowest || c > 0x10FFFF || IsHighSurrogate(c) || IsLowSurrogate(c)) return kReplacementCharacter;
  // Set only on success, so that every failure above leaves the length at 1.
  length = extra + 1;
  return c;
}

}  // namespace

std::string Utf8FromLatin1(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char byte : text) AppendUtf8(out, static_cast<unsigned char>(byte));
  return out;
}

std::string Utf8FromAscii(std::string_view text) {
  std::string out(text);
  for (char& byte : out)
    if (static_cast<unsigned char>(byte) > 0x7F) byte = '?';
  return out;
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0, length = 0; at < text.size(); at += length) {
    char32_t c = DecodeUtf8(text, at, length);
    // The length tells a bad byte from a genuine U+FFFD in the text, which is three bytes long and
    // is copied like any other character.
    if (c == kReplacementCharacter && length == 1) {
      AppendUtf8(out, c);
    } else {
      out.append(text.data() + at, length);
    }
  }
  return out;
}

std::u16string Utf16FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t at = 0, length = 0; at < text.size(); at += length) {
    char32_t c = DecodeUtf8(text, at, length);
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      // U+1F600 leaves 0xF600 here; its upper bits give D83D and its lower ten DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
  }
  return out;
}

std::string Utf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      c = kReplacementCharacter;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string_view CutUtf8(std::string_view text, size_t max_bytes) {
  size_t end = 0;
  for (size_t length = 0; end < text.size(); end += length) {
    DecodeUtf8(text, end, length);
    if (end + length > max_bytes) break;
  }
  return text.substr(0, end);
}

std::u16string_view CutUtf16(std::u16string_view text, size_t max_units) {
  // Past this return text[max_units] exists, which the look at the unit after the cut relies on.
  if (text.size() <= max_units) return text;
  size_t end = max_units;
  // A high surrogate at the cut would lose its partner.
  if (end > 0 && IsHighSurrogate(text[end - 1]) && IsLowSurrogate(text[end])) --end;
  return text.substr(0, end);
}
