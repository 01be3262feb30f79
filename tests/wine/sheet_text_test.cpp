// A disc image's TITLE and PERFORMER lines, as the player gets them from the
// shipped plug-in: the sheet's text exactly, in the ANSI code page the
// plug-in runs under, whether the sheet is UTF-8 or ISO 8859-1 and whatever
// block character code its CD-Text needed. CTest runs this program once per
// code page (1252, 1251 and 932).
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "cue_image.h"
#include "disc_model.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy_tests.h"

namespace {

std::string Ansi(const wchar_t* text) {
  char bytes[1024] = {};
  int size = WideCharToMultiByte(CP_ACP, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
  return size > 0 ? std::string(bytes, static_cast<size_t>(size - 1)) : std::string();
}

std::string TempFolder() {
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  std::string folder = std::string(temp) + "sheet_text_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

TEST(SheetText, ThePlayerGetsWhatTheSheetSays) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* what;
    std::string start, performer, title1, title2;  // sheet bytes
    const wchar_t* shown1;                         // track 1's title with the default template
    const wchar_t* shown2;
  } cases[] = {
      {"UTF-8", "", "Bj\xC3\xB6rk", "J\xC3\xB3ga", "Hunter", L"Bj\u00F6rk - J\u00F3ga", L"Bj\u00F6rk - Hunter"},
      {"UTF-8 with a byte-order mark", bom, "Bj\xC3\xB6rk", "J\xC3\xB3ga", "Hunter", L"Bj\u00F6rk - J\u00F3ga",
       L"Bj\u00F6rk - Hunter"},
      {"ISO 8859-1", "", "Bj\xF6rk", "J\xF3ga", "Hunter", L"Bj\u00F6rk - J\u00F3ga", L"Bj\u00F6rk - Hunter"},
      // MS-JIS, with single-byte characters in it that leave texts of odd length.
      {"Japanese", "", "m-flo", "\xE6\x9D\xB1\xE4\xBA\xAC\xEF\xBD\xB6", "Love", L"m-flo - \u6771\u4EAC\uFF76",
       L"m-flo - Love"},
      {"Cyrillic", bom, "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE", "\xD0\x92\xD0\xB8\xD0\xB4", "Sun",
       L"\u041A\u0438\u043D\u043E - \u0412\u0438\u0434", L"\u041A\u0438\u043D\u043E - Sun"},
  };
  const std::string folder = TempFolder();
  const std::string cue = folder + "\\sheet.cue";
  std::string error;
  ASSERT_TRUE(WriteCueImage(MakeAudioDisc({75, 75}), folder, "sheet", error)) << error;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", code page " + std::to_string(GetACP()));
    std::ofstream(cue, std::ios::binary | std::ios::trunc)
        << c.start << "PERFORMER \"" << c.performer << "\"\r\nFILE \"sheet.bin\" BINARY\r\n"
        << "TRACK 01 AUDIO\r\nTITLE \"" << c.title1 << "\"\r\nINDEX 01 00:00:00\r\n"
        << "TRACK 02 AUDIO\r\nTITLE \"" << c.title2 << "\"\r\nINDEX 01 00:01:00\r\n";
    DiscModel disc;
    ASSERT_TRUE(LoadCueImage(cue, disc, error)) << error;
    PluginSession session;
    session.drive.InsertDisc(disc);
    ASSERT_TRUE(session.Start({}));
    EXPECT_EQ(session.Title("D:\\Track01.cda"), Ansi(c.shown1));
    EXPECT_EQ(session.Title("D:\\Track02.cda"), Ansi(c.shown2));
  }
  for (const char* file : {"\\sheet.cue", "\\sheet.bin"}) DeleteFileA((folder + file).c_str());
  RemoveDirectoryA(folder.c_str());
}

}  // namespace

int main(int argc, char** argv) { return RunTestsFromScratchCopy(argc, argv); }
