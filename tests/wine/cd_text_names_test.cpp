// The names of a disc's CD-Text, exactly whatever code page the program runs under.
// CTest runs this once per code page (1252, 1251, 932), each under the locale
// of its language, so the block of the user's language is chosen too.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "cd_text_packs.h"
#include "metadata/cd_text/win32/cd_text_names.h"

namespace {

// An English block in ISO 8859-1 and a Japanese one in MS-JIS: Japanese users
// get the Japanese names, everyone else the first block's, exactly in any
// code page.
TEST(CdTextNames, TheUsersBlockExactly) {
  CdTextBlockNames english, japanese;
  english.titles = {"Caf\xE9 Songs", "\xC9t\xE9"};
  english.performers = {"Band", "Band"};
  japanese.character_code = 0x80;
  japanese.language = 0x69;
  japanese.titles = {"\x93\x8C\x8B\x9E", "\x83\x41"};  // Tokyo, katakana A
  japanese.performers = {"\x83\x6F\x83\x93\x83\x68", "\x83\x6F\x83\x93\x83\x68"};
  japanese.composers = {"", "\xB6\xC5"};  // half-width katakana
  TDiscNames names = CdTextDiscNames(BuildCdTextPacks({english, japanese}), 1, 1);
  ASSERT_TRUE(names.Valid);
  const bool japanese_user = GetACP() == 932;
  EXPECT_EQ(names.Album, japanese_user ? "\xE6\x9D\xB1\xE4\xBA\xAC" : "Caf\xC3\xA9 Songs") << GetACP();
  EXPECT_EQ(names.TrackTitles[1], japanese_user ? "\xE3\x82\xA2" : "\xC3\x89t\xC3\xA9") << GetACP();
  EXPECT_EQ(names.Artist, japanese_user ? "\xE3\x83\x90\xE3\x83\xB3\xE3\x83\x89" : "Band") << GetACP();
  EXPECT_EQ(names.TrackComposers[1], japanese_user ? "\xEF\xBD\xB6\xEF\xBE\x85" : "") << GetACP();
  EXPECT_EQ(names.TrackArtists[1], "");  // the disc's performer
}

TEST(CdTextNames, NoneWithoutTexts) {
  EXPECT_FALSE(CdTextDiscNames({}, 1, 3).Valid);
  EXPECT_FALSE(CdTextDiscNames(std::vector<uint8_t>(36, 0x41), 1, 3).Valid);
}

}  // namespace
