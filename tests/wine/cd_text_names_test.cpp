// The names of a disc's CD-Text in the code page the program runs under.
// CTest runs this once per code page (1252, 1251, 932), each under the locale
// of its language, so the block of the user's language is chosen too.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "cd_text_packs.h"
#include "metadata/cd_text/win32/cd_text_names.h"

namespace {

std::string ByCodePage(const std::string& cp1252, const std::string& cp1251, const std::string& cp932) {
  switch (GetACP()) {
    case 1251: return cp1251;
    case 932: return cp932;
    default: return cp1252;
  }
}

// An English block in ISO 8859-1 and a Japanese one in MS-JIS: Japanese users
// get the Japanese names, everyone else the first block's.
TEST(CdTextNames, TheUsersBlockInTheCodePage) {
  CdTextBlockNames english, japanese;
  english.titles = {"Caf\xE9 Songs", "\xC9t\xE9"};
  english.performers = {"Band", "Band"};
  japanese.character_code = 0x80;
  japanese.language = 0x69;
  japanese.titles = {"\x93\x8C\x8B\x9E", "\x83\x41"};  // Tokyo, katakana A
  japanese.performers = {"\x83\x6F\x83\x93\x83\x68", "\x83\x6F\x83\x93\x83\x68"};
  TDiscNames names = CdTextDiscNames(BuildCdTextPacks({english, japanese}), 1, 1);
  ASSERT_TRUE(names.Valid);
  EXPECT_EQ(names.Album, ByCodePage("Caf\xE9 Songs", "Cafe Songs", "\x93\x8C\x8B\x9E")) << GetACP();
  EXPECT_EQ(names.TrackTitles[1], ByCodePage("\xC9t\xE9", "Ete", "\x83\x41")) << GetACP();
  EXPECT_EQ(names.Artist, ByCodePage("Band", "Band", "\x83\x6F\x83\x93\x83\x68")) << GetACP();
  EXPECT_EQ(names.TrackArtists[1], "");  // the disc's performer
}

TEST(CdTextNames, NoneWithoutTexts) {
  EXPECT_FALSE(CdTextDiscNames({}, 1, 3).Valid);
  EXPECT_FALSE(CdTextDiscNames(std::vector<uint8_t>(36, 0x41), 1, 3).Valid);
}

}  // namespace
