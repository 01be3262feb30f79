/*
 * Feeds byte strings and UTF-16 units to the text converters and compares exact results. Malformed
 * input must come out as U+FFFD or '?' rather than as an error, and the length limits must not
 * split a character.
 */
#include "common/unicode_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UnicodeText, SingleByteSourcesBecomeUtf8) {
  // Latin-1 bytes from 0x80 up become two bytes: 0xF6 gives C3 B6. The ASCII reader puts '?' there
  // and still keeps 0x7F.
  EXPECT_EQ(Utf8FromLatin1("Bj\xF6rk \xA9\xFF"), "Bj\xC3\xB6rk \xC2\xA9\xC3\xBF");
  EXPECT_EQ(Utf8FromAscii("Bj\xF6rk\x7F"), "Bj?rk\x7F");
}

TEST(UnicodeText, BytesThatAreNoCharacterBecomeTheReplacementCharacter) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    const char* what;
    std::string in, out;
  } cases[] = {
      {"valid text of every length", "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x8E\xB5", "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x8E\xB5"},
      {"a replacement character stays one", r, r},
      {"a Latin-1 byte", "Caf\xE9!", "Caf" + r + "!"},
      {"a lone continuation byte", "\x80x", r + "x"},
      {"a sequence cut by the end", "x\xE6\x97", "x" + r + r},
      {"an overlong slash", "\xC0\xAF", r + r},
      {"an overlong three-byte form", "\xE0\x80\xAF", r + r + r},
      {"a surrogate", "\xED\xA0\x80", r + r + r},
      {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
  };
  // One U+FFFD stands for each rejected byte, so the cut sequence E6 97 gives two.
  for (const Case& c : cases) EXPECT_EQ(ValidUtf8(c.in), c.out) << c.what;
}

TEST(UnicodeText, Utf16RoundTripWithSurrogatePairs) {
  const std::string text = "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x8E\xB5";  // é 日 🎵
  const std::u16string wide = Utf16FromUtf8(text);
  // U+1F3B5 less 0x10000 is 0xF3B5; its upper ten bits give D83C, its lower ten DFB5.
  EXPECT_EQ(wide, (std::u16string{0x00E9, 0x65E5, 0xD83C, 0xDFB5}));
  EXPECT_EQ(Utf8FromUtf16(wide), text);
  // A surrogate without its partner is no character.
  EXPECT_EQ(Utf8FromUtf16(std::u16string{u'a', 0xD83C}), "a\xEF\xBF\xBD");
  // The literal is split because "\xBDb" would read b as a hex digit.
  EXPECT_EQ(Utf8FromUtf16(std::u16string{0xDFB5, u'b'}), "\xEF\xBF\xBD" "b");
  EXPECT_EQ(Utf16FromUtf8("\xFF"), std::u16string{0xFFFD});
}

TEST(UnicodeText, CutsFallBetweenCharacters) {
  const std::string text = "a\xC3\xA9\xE6\x97\xA5";  // a é 日: 1 + 2 + 3 bytes
  // Indexed by the limit: at 4 or 5 bytes the three-byte character does not fit, so 3 remain.
  const size_t kept_utf8[] = {0, 1, 1, 3, 3, 3, 6, 6};
  for (size_t max = 0; max < 8; ++max) EXPECT_EQ(CutUtf8(text, max).size(), kept_utf8[max]) << max;

  const std::u16string wide = {u'a', 0xD83C, 0xDFB5, u'b'};  // a 🎵 b
  const size_t kept_utf16[] = {0, 1, 1, 3, 4, 4};
  for (size_t max = 0; max < 6; ++max) EXPECT_EQ(CutUtf16(wide, max).size(), kept_utf16[max]) << max;
}

}  // namespace
