// Names from a CDDB server reach the player, and cdplayer.ini, in the ANSI
// code page the plug-in runs under, whatever character set the server sent
// them in: UTF-8 at protocol level 6, ISO 8859-1 from a server without it.
// A title too long for the player's buffer is cut between characters.
// CTest runs this program once per code page (1252, 1251 and 932).
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "disc_model.h"
#include "shared_data.h"
#include "win32/cddb_test_server.h"
#include "win32/local_disc_db.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy.h"

namespace {

// Looks up discs through whole plug-in sessions against a local CDDB test server, and compares the
// titles and the stored local records with wide-character literals converted to the running code
// page. A case supplies a disc that matches a server record, a route supplies the settings, and
// the session's first title request starts the lookup whose names a later one returns. The disc
// serial is the key of the local record, so tests use separate serials and forget the records
// afterwards. main must start the server before any test runs, because the settings ask it for its
// ports.
CddbTestServer g_server;

constexpr DWORD kLookupWaitMs = 20000;

// Expected texts go through the system's own conversion, so a character the code page lacks
// becomes the system's substitute here too. The length -1 makes the returned size include the
// terminator, which is taken off again. A failed conversion, such as a text over 1024 bytes, gives
// an empty string.
std::string Ansi(const wchar_t* text) {
  char bytes[1024] = {};
  int size = WideCharToMultiByte(CP_ACP, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
  return size > 0 ? std::string(bytes, static_cast<size_t>(size - 1)) : std::string();
}

// A record's disc, from the track offsets and the disc length in its comment header.
std::optional<DiscModel> DiscOfRecord(const std::string& record, uint32_t serial) {
  std::istringstream lines(record);
  std::string line;
  std::vector<uint32_t> offsets;
  uint32_t length_seconds = 0;
  bool in_offsets = false;
  while (std::getline(lines, line)) {
    if (line.find("Track frame offsets") != std::string::npos) {
      in_offsets = true;
      continue;
    }
    unsigned long value = 0;
    // The blank in the format matches any run of spaces or tabs, so a number indented after the #
    // is still read.
    if (in_offsets && std::sscanf(line.c_str(), "# %lu", &value) == 1) {
      offsets.push_back(static_cast<uint32_t>(value));
      continue;
    }
    // The first line without a number ends the list, so a later comment that begins with a number
    // is not taken for an offset. The same line is still tried as the disc length.
    in_offsets = false;
    if (std::sscanf(line.c_str(), "# Disc length: %lu", &value) == 1)
      length_seconds = static_cast<uint32_t>(value);
  }
  // A second has 75 sectors.
  return MakeDiscFromOffsets(offsets, length_seconds * 75, serial);
}

// How the plug-in reaches the server: each case goes every way.
struct Route {
  const char* what;
  const char* protocol;
  const char* port_name;
  bool proxied;
};

const Route kRoutes[] = {
    {"native", "0", "cddbp", false},
    {"HTTP", "1", "http", false},
    {"HTTP through the proxy", "1", "proxy", true},
};

SettingsList Settings(const Route& route) {
  std::string port_address = "127.0.0.1:" + std::to_string(g_server.Port(route.port_name));
  // The .invalid domain never resolves, so a proxied lookup can only succeed through the proxy.
  // The title format yields artist, album and title, separated by bars.
  SettingsList settings = {{"UseCDDB", "1"},
                           {"UseLocalCDDB", "1"},
                           {"Protocol", route.protocol},
                           {"CDDBAddress", route.proxied ? "cddb.invalid" : port_address},
                           {"TitleFormat", "%1|%3|%2"}};
  if (route.proxied) {
    settings.push_back({"UseProxy", "1"});
    settings.push_back({"ProxyAddress", port_address});
  }
  return settings;
}

struct Case {
  const char* what;
  const char* shared_record;                // below the shared cddb data, or null:
  std::vector<uint32_t> own_record_sectors;  // the disc of one of the stand-in's own records
  const char* server_mode;
  unsigned track;
  const wchar_t* artist;
  const wchar_t* album;
  const wchar_t* title;
  UINT whole_in;  // a code page that has every character of the title
};

// The misc comments give CDDB disc IDs. For tracks of 6000, 6500 and 7000 sectors after the
// 150-sector lead, the starts are at 2, 82 and 168 seconds; their digits add up to 27 (1b), the
// length is 260 seconds (0104), and there are 3 tracks (03).
const Case kCases[] = {
    {"accented Latin, UTF-8", "records/utf8-and-continuation_1c11c714.xmcd", {}, "none", 16,
     L"Various", L"Jazz Manouche CD 1", L"H\u00e4ns\u017dche Weiss Quartett: S'wonderful", 1252},
    {"accented Latin from a Latin-1 record, sent at level 6",
     "records/latin1-byte_2b055c04.xmcd", {}, "none", 3, L"Tuhonvarjo", L"Syvyyden Syli",
     L"Joutsenen Siivill\u00e4", 1252},
    {"accented Latin from a server without level 6, ISO 8859-1",
     "records/utf8-and-continuation_1c11c714.xmcd", {}, "no-level-6", 2, L"Various",
     L"Jazz Manouche CD 1", L"Angelo Debarre Quartet: Fl\u00e8che D'or", 1252},
    {"accented Latin from a Latin-1 record, server without level 6",
     "records/latin1-byte_2b055c04.xmcd", {}, "no-level-6", 3, L"Tuhonvarjo", L"Syvyyden Syli",
     L"Joutsenen Siivill\u00e4", 1252},
    // misc 1b010403
    {"Cyrillic", nullptr, {6000, 6500, 7000}, "none", 2,
     L"\u0410\u043d\u0441\u0430\u043c\u0431\u043b\u044c \u00ab\u0412\u0430\u043d\u0442\u0440"
     L"\u0435\u043b\u00bb",
     L"\u0422\u0435\u0441\u0442\u043e\u0432\u044b\u0435 \u0441\u0438\u0433\u043d\u0430\u043b\u044b",
     L"\u0429\u0435\u043b\u0447\u043a\u0438, \u0442\u0438\u0448\u0438\u043d\u0430 \u0438 "
     L"\u0451\u043b\u043a\u0430",
     1251},
    // misc 1f011a04
    {"Japanese, with half-width katakana", nullptr, {5000, 5200, 5400, 5600}, "none", 3,
     L"\u30f4\u30a1\u30f3\u30c8\u30ec\u30eb\u5408\u594f\u56e3", L"\u8a66\u9a13\u97f3",
     L"\uff76\uff80\uff76\uff85\u306e\u6b4c", 932},
    {"accented Latin in a Japanese record", nullptr, {5000, 5200, 5400, 5600}, "none", 4,
     L"\u30f4\u30a1\u30f3\u30c8\u30ec\u30eb\u5408\u594f\u56e3", L"\u8a66\u9a13\u97f3",
     L"Caf\u00e9 au lait", 1252},
};

// The case's disc; none when it needs the shared data and that is absent.
std::optional<DiscModel> DiscOf(const Case& c, uint32_t serial) {
  if (!c.shared_record) return MakeAudioDisc(c.own_record_sectors, serial);
  std::string record;
  if (!ReadSharedFile(std::string("cddb/") + c.shared_record, record)) return std::nullopt;
  return DiscOfRecord(record, serial);
}

TEST(CddbCharacters, NamesReachThePlayerAndTheLocalDatabaseInTheAnsiCodePage) {
  uint32_t serial = 0x7E5800A0;
  for (const Case& c : kCases) {
    for (const Route& route : kRoutes) {
      SCOPED_TRACE(std::string(c.what) + ", " + route.what + ", code page " +
                   std::to_string(GetACP()));
      // A new serial for each case and route: with the local database on, a record stored by the
      // previous round could answer in place of the server.
      std::optional<DiscModel> disc = DiscOf(c, ++serial);
      if (!disc) {
        // A case may be skipped only when there is no shared data at all; a record that cannot be
        // read from existing data is a failure.
        ASSERT_TRUE(SharedDataDir().empty()) << "no disc in " << c.shared_record;
        std::printf("shared data absent: %s not checked\n", c.shared_record);
        continue;
      }
      ForgetLocalRecord(serial);
      g_server.Control(std::string("mode ") + c.server_mode);
      {
        PluginSession session;
        session.drive.InsertDisc(*disc);
        ASSERT_TRUE(session.Start(Settings(route)));
        std::string track_file = "D:\\Track" + std::string(c.track < 10 ? "0" : "") +
                                 std::to_string(c.track) + ".cda";
        // This call only sets off the lookup; its result is not the final title.
        session.Title(track_file.c_str());
        ASSERT_TRUE(session.WaitForTitleUpdates(1, kLookupWaitMs));
        std::string expected = Ansi(c.artist) + "|" + Ansi(c.album) + "|" + Ansi(c.title);
        EXPECT_EQ(session.Title(track_file.c_str()), expected);
        if (GetACP() == c.whole_in) {
          // Makes sure the comparison above was of real characters, not of question marks on both
          // sides.
          EXPECT_EQ(Ansi(c.title).find('?'), std::string::npos) << "the code page has each character";
        }
        std::vector<std::string> stored = LocalRecord(serial);
        // Artist, Title and NumTracks come first, and track keys count from 0: track 16 is entry
        // 18 and begins with "15=". The check also guards the indexing below.
        ASSERT_GT(stored.size(), 3 + c.track - 1);
        EXPECT_EQ(stored[0], "Artist=" + Ansi(c.artist));
        EXPECT_EQ(stored[3 + c.track - 1], std::to_string(c.track - 1) + "=" + Ansi(c.title));
        session.Unload();
      }
      EXPECT_TRUE(PluginSession::WaitForModuleGone(kLookupWaitMs));
      ForgetLocalRecord(serial);
    }
  }
}

// Nine times a title of 127 two-byte characters of code page 932 is more than
// the host's 2048-byte buffer holds.
TEST(CddbCharacters, ATitleLongerThanTheHostsBufferIsCutBetweenCharacters) {
  const uint32_t serial = 0x7E5800F0;
  std::string name;
  for (int i = 0; i < 127; ++i) name += "\x93\x8C";
  // With the name already in the local database, no server is needed.
  WriteLocalRecord(serial, {{"NumTracks", "1"}, {"0", name}});
  {
    PluginSession session;
    session.drive.InsertDisc(MakeAudioDisc({1500}, serial));
    ASSERT_TRUE(session.Start({{"UseLocalCDDB", "1"}, {"TitleFormat", "%2%2%2%2%2%2%2%2%2"}}));
    std::string title = session.Title("D:\\Track01.cda");
    // The name is 254 bytes, nine of them 2286. The buffer leaves 2047 bytes before the
    // terminator; in code page 932 that would split the 1024th character, so the title stops at
    // 1023 characters, 2046 bytes.
    EXPECT_EQ(title.size(), GetACP() == 932 ? 2046u : 2047u);
    EXPECT_EQ(title, (name + name + name + name + name + name + name + name + name).substr(0, title.size()));
    session.Unload();
  }
  // Waited for outside the block, once the session has been destroyed.
  EXPECT_TRUE(PluginSession::WaitForModuleGone(kLookupWaitMs));
  ForgetLocalRecord(serial);
}

}  // namespace

int main(int argc, char** argv) {
  int code;
  // On false this process has no tests to run, and code is its exit status.
  if (!RunFromScratchCopy(code)) return code;
  ::testing::InitGoogleTest(&argc, argv);
  if (!g_server.Start()) {
    std::fprintf(stderr, "the CDDB test server did not start\n");
    return 1;
  }
  int result = RUN_ALL_TESTS();
  g_server.Stop();
  return result;
}
