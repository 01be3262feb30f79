// The extended file info exports of the shipped DLL, called as a host that
// reads tags calls them, with names from every source that lie outside the
// ANSI code page: the W export gives them exactly, the ANSI export and the
// title in the code page, a new process gives them exactly from the stores
// with the network off, a changed cdplayer.ini record wins, Set and Write
// store as the Info Box does, and the Info Box shows and edits such names.
// CTest runs this program once per code page (1252, 1251 and 932).
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cd_text_packs.h"
#include "disc_model.h"
#include "resources/resource.h"
#include "shared_data.h"
#include "win32/build_screenshot.h"
#include "win32/cddb_test_server.h"
#include "win32/dialog_driver.h"
#include "win32/file_info_client.h"
#include "win32/local_disc_db.h"
#include "win32/musicbrainz_test_server.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy.h"

namespace {

CddbTestServer g_cddb;
MusicBrainzTestServer g_musicbrainz;

constexpr DWORD kLookupWaitMs = 20000;
// Serials of this program's discs in the shared cdplayer.ini.
constexpr uint32_t kSourceSerials = 0xE7F10000;
constexpr uint32_t kRuleSerial = 0xE7F10100;
constexpr uint32_t kEditSerial = 0xE7F10200;
constexpr uint32_t kLimitsSerial = 0xE7F10300;
constexpr uint32_t kInfoBoxSerial = 0xE7F10400;
constexpr uint32_t kQuotedSerial = 0xE7F10500;

std::string Ansi(const std::wstring& text) {
  if (text.empty()) return std::string();
  int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &ansi[0], size, nullptr, nullptr);
  return ansi;
}

std::wstring Wide(const std::string& ansi) {
  if (ansi.empty()) return std::wstring();
  int size = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &wide[0], size);
  return wide;
}

std::wstring TrackFile(unsigned track) { return L"D:\\Track0" + std::to_wstring(track) + L".cda"; }
std::string NarrowTrackFile(unsigned track) { return "D:\\Track0" + std::to_string(track) + ".cda"; }

using Fields = std::map<std::string, std::wstring>;

// A disc named by one source, and the fields one of its tracks has then.
struct SourceCase {
  const char* what;
  DiscModel disc;
  SettingsList settings;  // the source's; the local database is on in every case
  bool wait_for_lookup;   // the names come from the network
  unsigned track;
  Fields fields;
};

// A disc of the shared MusicBrainz vectors; none when the shared data is absent.
std::optional<DiscModel> VectorDisc(const std::string& disc_id, uint32_t serial) {
  std::string text;
  if (!ReadSharedFile("musicbrainz/discid_vectors.json", text)) return std::nullopt;
  for (const auto& v : nlohmann::json::parse(text)["vectors"])
    if (v["musicbrainz_discid"].get<std::string>() == disc_id)
      return MakeDiscFromOffsets(v["track_offsets"].get<std::vector<uint32_t>>(), v["leadout_offset"].get<uint32_t>(),
                                 serial);
  return std::nullopt;
}

DiscModel CdTextDisc(const CdTextBlockNames& block, uint32_t serial) {
  DiscModel disc = MakeAudioDisc({4500, 4600, 4700}, serial);
  disc.cd_text = BuildCdTextPacks({block});
  return disc;
}

// The same cases in the parent, which names the discs, and in the new
// process, which finds them in the stores.
std::vector<SourceCase> SourceCases() {
  SettingsList cddb = {{"UseCDDB", "1"},
                       {"Protocol", "0"},
                       {"CDDBAddress", "127.0.0.1:" + std::to_string(g_cddb.Port("cddbp"))}};
  SettingsList musicbrainz = {{"UseMusicBrainz", "1"}, {"MusicBrainzAddress", g_musicbrainz.Address()}};
  std::vector<SourceCase> cases;
  // The CDDB stand-in's own records, at level 6 (UTF-8).
  cases.push_back({"CDDB, Cyrillic",
                   MakeAudioDisc({6000, 6500, 7000}, kSourceSerials + 1),
                   cddb,
                   true,
                   2,
                   {{"title", L"\u0429\u0435\u043b\u0447\u043a\u0438, \u0442\u0438\u0448\u0438\u043d\u0430 \u0438 "
                              L"\u0451\u043b\u043a\u0430"},
                    {"artist", L"\u0410\u043d\u0441\u0430\u043c\u0431\u043b\u044c \u00ab\u0412\u0430\u043d\u0442"
                               L"\u0440\u0435\u043b\u00bb"},
                    {"album", L"\u0422\u0435\u0441\u0442\u043e\u0432\u044b\u0435 \u0441\u0438\u0433\u043d\u0430"
                              L"\u043b\u044b"},
                    {"year", L"2024"},
                    {"genre", L"Test"},
                    {"track", L"2/3"}}});
  cases.push_back({"CDDB, Japanese and accented Latin",
                   MakeAudioDisc({5000, 5200, 5400, 5600}, kSourceSerials + 2),
                   cddb,
                   true,
                   4,
                   {{"title", L"Caf\u00e9 au lait"},
                    {"albumartist", L"\u30f4\u30a1\u30f3\u30c8\u30ec\u30eb\u5408\u594f\u56e3"},
                    {"album", L"\u8a66\u9a13\u97f3"},
                    {"track", L"4/4"}}});
  // MusicBrainz: a Japanese release, and one whose tracks have artists of their own.
  if (std::optional<DiscModel> japanese = VectorDisc("W01Qvrvwkaz2Cm.IQm55_RHoRxs-", kSourceSerials + 3))
    cases.push_back({"MusicBrainz, Japanese",
                     *japanese,
                     musicbrainz,
                     true,
                     2,
                     {{"title", L"HELLO! \u307e\u305f\u4f1a\u304a\u3046\u306d (7\u4eba\u796d version)"},
                      {"artist", L"7\u4eba\u796d"},
                      {"album", L"\u30b5\u30de\u30fc\u308c\u3052\u3047!\u30ec\u30a4\u30f3\u30dc\u30fc"},
                      {"year", L"2001"},
                      {"disc", L"1/1"},
                      {"publisher", L"4942463511227"}}});
  if (!SharedDataDir().empty())
    cases.push_back({"MusicBrainz, a track credited to another artist",
                     MakeDiscFromOffsets({150, 20000, 40000}, 60000, kSourceSerials + 4).value_or(DiscModel{}),
                     musicbrainz,
                     true,
                     1,
                     {{"title", L"the Love Bug"}, {"artist", L"m-flo\u2665BoA"}, {"albumartist", L"m-flo"}}});
  // CD-Text in MS-JIS and in ISO 8859-1.
  CdTextBlockNames japanese;
  japanese.character_code = 0x80;
  japanese.language = 0x69;
  japanese.titles = {"\x93\x8C\x8B\x9E", "\x83\x41", "\xB6\xC5"};  // 東京, ア, ｶﾅ
  japanese.performers = {"\x83\x6F\x83\x93\x83\x68", "", "\x83\x4B"};  // バンド, -, ガ
  japanese.composers = {"", "", "\x93\x8C"};
  japanese.codes = {"4942463511227", "", "JPXX00100002"};
  cases.push_back({"CD-Text, MS-JIS",
                   CdTextDisc(japanese, kSourceSerials + 5),
                   {},
                   false,
                   2,
                   {{"title", L"\uff76\uff85"},
                    {"artist", L"\u30ac"},
                    {"albumartist", L"\u30d0\u30f3\u30c9"},
                    {"album", L"\u6771\u4eac"},
                    {"composer", L"\u6771"},
                    {"isrc", L"JPXX00100002"},
                    {"publisher", L"4942463511227"}}});
  CdTextBlockNames latin;
  latin.titles = {"Homogenic", "J\xF3ga"};
  latin.performers = {"Bj\xF6rk"};
  latin.songwriters = {"", "Bj\xF6rk Gu\xF0mundsd\xF3ttir"};
  cases.push_back({"CD-Text, ISO 8859-1",
                   CdTextDisc(latin, kSourceSerials + 6),
                   {},
                   false,
                   1,
                   {{"title", L"J\u00f3ga"},
                    {"artist", L"Bj\u00f6rk"},
                    {"composer", L"Bj\u00f6rk Gu\u00f0mundsd\u00f3ttir"},
                    {"track", L"1/3"}}});
  return cases;
}

// cdplayer.ini holds ANSI text: its names are exactly what its bytes say in the code page.
const std::wstring kIniTitle = Wide(Ansi(L"Caf\u00e9 \u0451\u043b\u043a\u0430 \u6771\u4eac"));

class ExtendedFileInfo : public ::testing::Test {
 protected:
  void TearDown() override { End(); }
  PluginSession& Begin(const DiscModel& disc, const SettingsList& settings) {
    End();
    session_ = std::make_unique<PluginSession>();
    session_->drive.InsertDisc(disc);
    EXPECT_TRUE(session_->Start(settings));
    client_ = std::make_unique<FileInfoClient>(session_->plugin.module);
    EXPECT_TRUE(client_->Complete());
    return *session_;
  }
  void End() {
    if (!session_) return;
    EXPECT_EQ(client_->overruns, 0u) << "a Get wrote at or past the length it was given";
    EXPECT_TRUE(session_->host->Violations().empty());
    EXPECT_TRUE(session_->bench.MessageBoxes().empty());
    session_->Unload();
    session_.reset();
    client_.reset();
    EXPECT_TRUE(PluginSession::WaitForModuleGone(kLookupWaitMs)) << "a lookup thread kept the module";
  }
  // Every field through the W export exactly, the ANSI one in the code page.
  void ExpectFields(unsigned track, const Fields& fields) {
    std::wstring file = TrackFile(track);
    std::string narrow = NarrowTrackFile(track);
    for (const auto& [field, value] : fields) {
      EXPECT_EQ(client_->GetW(file.c_str(), field.c_str()), value) << field;
      EXPECT_EQ(client_->GetA(narrow.c_str(), field.c_str()), Ansi(value)) << field;
    }
  }

  std::unique_ptr<PluginSession> session_;
  std::unique_ptr<FileInfoClient> client_;
};

SettingsList WithLocalDatabase(SettingsList settings) {
  settings.push_back({"UseLocalCDDB", "1"});
  return settings;
}

// Each source's names, then the same from the stores in a new process with
// every network source off.
TEST_F(ExtendedFileInfo, NamesFromEverySourceExactlyAndAgainInANewProcess) {
  std::vector<SourceCase> cases = SourceCases();
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", code page " + std::to_string(GetACP()));
    ForgetLocalRecord(c.disc.volume_serial);
    PluginSession& session = Begin(c.disc, WithLocalDatabase(c.settings));
    std::wstring file = TrackFile(c.track);
    if (c.wait_for_lookup) {
      EXPECT_EQ(client_->GetW(file.c_str(), "title"), std::nullopt) << "no call waits for the lookup";
      ASSERT_TRUE(session.WaitForTitleUpdates(1, kLookupWaitMs));
    }
    ExpectFields(c.track, c.fields);
    if (c.fields.count("title") && c.fields.count("artist")) {
      EXPECT_EQ(session.Title(NarrowTrackFile(c.track).c_str()),
                Ansi(c.fields.at("artist") + L" - " + c.fields.at("title")));
    }
    End();
  }
  EXPECT_EQ(RunThisProgramAgain("--gtest_filter=NewProcess.DISABLED_ReadsTheNamesFromTheStores "
                                "--gtest_also_run_disabled_tests"),
            0);
  for (const SourceCase& c : cases) ForgetLocalRecord(c.disc.volume_serial);
}

TEST(NewProcess, DISABLED_ReadsTheNamesFromTheStores) {
  for (const SourceCase& c : SourceCases()) {
    SCOPED_TRACE(std::string(c.what) + ", code page " + std::to_string(GetACP()));
    PluginSession session;
    session.drive.InsertDisc(c.disc);
    ASSERT_TRUE(session.Start({{"UseLocalCDDB", "1"}, {"UseCDText", "0"}}));
    FileInfoClient client(session.plugin.module);
    std::wstring file = TrackFile(c.track);
    for (const auto& [field, value] : c.fields) EXPECT_EQ(client.GetW(file.c_str(), field.c_str()), value) << field;
    session.Unload();
  }
}

TEST_F(ExtendedFileInfo, NamesFromCdplayerIniAreItsAnsiText) {
  WriteLocalRecord(kSourceSerials + 7, {{"Artist", "A"}, {"NumTracks", "1"}, {"0", Ansi(kIniTitle)}});
  Begin(MakeAudioDisc({4500}, kSourceSerials + 7), {{"UseLocalCDDB", "1"}});
  ExpectFields(1, {{"title", kIniTitle}, {"artist", L"A"}});
  End();
  ForgetLocalRecord(kSourceSerials + 7);
}

// The names a user set through the host: exact in the plug-in's file, their
// ANSI text in cdplayer.ini. Changing a value in cdplayer.ini, as the user or
// another program may, makes that value the name and drops the exact text it
// replaced; removing the record removes the disc's names.
TEST_F(ExtendedFileInfo, AChangedCdplayerIniRecordWins) {
  const uint32_t serial = kRuleSerial;
  const DiscModel disc = MakeAudioDisc({4500, 4600}, serial);
  const std::wstring title = L"\u6771\u4eac\u306e\u591c \u0451\u043b\u043a\u0430 Caf\u00e9";
  const std::wstring artist = L"\u0410\u043d\u0441\u0430\u043c\u0431\u043b\u044c \u00c6\u00f0";
  WriteLocalRecord(serial, {{"NumTracks", "2"}, {"0", "One"}, {"1", "Two"}});
  Begin(disc, {{"UseLocalCDDB", "1"}});
  ASSERT_TRUE(client_->SetW(TrackFile(1).c_str(), "title", title.c_str()));
  ASSERT_TRUE(client_->SetW(TrackFile(1).c_str(), "albumartist", artist.c_str()));
  ASSERT_TRUE(client_->Write());
  EXPECT_EQ(LocalRecord(serial), (std::vector<std::string>{"NumTracks=2", "0=" + Ansi(title), "1=Two",
                                                           "Artist=" + Ansi(artist), "Title="}));
  End();

  Begin(disc, {{"UseLocalCDDB", "1"}});
  ExpectFields(1, {{"title", title}, {"artist", artist}});
  End();

  WritePrivateProfileStringA(LocalSectionOf(serial).c_str(), "0", "Changed", "cdplayer.ini");
  Begin(disc, {{"UseLocalCDDB", "1"}});
  ExpectFields(1, {{"title", L"Changed"}, {"artist", artist}});
  End();
  for (const std::string& line : ExactRecord(serial)) EXPECT_NE(line.substr(0, 2), "0=") << "dropped";

  // The old ANSI text back in cdplayer.ini no longer brings the exact title back.
  WritePrivateProfileStringA(LocalSectionOf(serial).c_str(), "0", Ansi(title).c_str(), "cdplayer.ini");
  Begin(disc, {{"UseLocalCDDB", "1"}});
  ExpectFields(1, {{"title", Wide(Ansi(title))}, {"artist", artist}});
  End();

  WritePrivateProfileStringA(LocalSectionOf(serial).c_str(), "NumTracks", nullptr, "cdplayer.ini");
  Begin(disc, {{"UseLocalCDDB", "1"}});
  EXPECT_EQ(client_->GetW(TrackFile(1).c_str(), "albumartist"), std::nullopt);
  End();
  EXPECT_TRUE(ExactRecord(serial).empty());
  ForgetLocalRecord(serial);
}

TEST_F(ExtendedFileInfo, SetAndWriteStoreTheNamesAsTheInfoBoxDoes) {
  const uint32_t serial = kEditSerial;
  const DiscModel disc = MakeAudioDisc({4500, 4600, 4700}, serial);
  ForgetLocalRecord(serial);
  WriteLocalRecord(serial, {{"Artist", "Band"}, {"NumTracks", "3"}});
  Begin(disc, {{"UseLocalCDDB", "1"}});
  const std::wstring file = TrackFile(2);
  const Fields edits = {{"title", L"\u00c9t\u00e9 \u6771\u4eac"}, {"artist", L"Guest \u0416"},
                        {"album", L"\u0391\u03b8\u03ae\u03bd\u03b1"}, {"year", L"1999"},
                        {"genre", L"Jazz"},                         {"composer", L"\u00d8rsted"},
                        {"disc", L"2/3"}};
  for (const auto& [field, value] : edits) EXPECT_TRUE(client_->SetW(file.c_str(), field.c_str(), value.c_str())) << field;
  // An ANSI edit of another track, in the code page.
  EXPECT_TRUE(client_->SetA(NarrowTrackFile(3).c_str(), "Title", "Plain"));
  // The disc's facts and unknown fields are no names to edit.
  for (const char* field : {"isrc", "publisher", "length", "track", "bitrate", "comment"})
    EXPECT_FALSE(client_->SetW(file.c_str(), field, L"1")) << field;
  EXPECT_FALSE(client_->SetW(L"D:\\Track09.cda", "title", L"x")) << "no such track";
  EXPECT_EQ(client_->GetW(file.c_str(), "title"), std::nullopt) << "nothing changes before the write";
  ASSERT_TRUE(client_->Write());
  ExpectFields(2, edits);
  ExpectFields(2, {{"albumartist", L"Band"}});
  ExpectFields(3, {{"title", L"Plain"}, {"artist", L"Band"}});
  EXPECT_EQ(session_->Title(NarrowTrackFile(2).c_str()), Ansi(L"Guest \u0416 - \u00c9t\u00e9 \u6771\u4eac"));
  EXPECT_TRUE(client_->Write()) << "nothing left to write";
  End();

  Begin(disc, {{"UseLocalCDDB", "1"}});
  ExpectFields(2, edits);
  End();

  // Without the local database nothing can be kept.
  Begin(disc, {{"UseCDText", "1"}});
  EXPECT_FALSE(client_->SetW(file.c_str(), "title", L"x"));
  End();
  ForgetLocalRecord(serial);
}

// cdplayer.ini gives its values back without the blanks around them and
// without surrounding quotes; the exact names are still recognised.
TEST_F(ExtendedFileInfo, NamesWithQuotesAndBlanksKeepTheirExactTextAcrossARestart) {
  const uint32_t serial = kQuotedSerial;
  const DiscModel disc = MakeAudioDisc({4500, 4600, 4700}, serial);
  ForgetLocalRecord(serial);
  Begin(disc, {{"UseLocalCDDB", "1"}});
  const Fields track1 = {{"title", L"\"Heroes\""}, {"artist", L"  Leading blanks"}, {"album", L"'Quoted album'"}};
  const Fields track2 = {{"title", L"Trailing blanks  "}};
  for (const auto& [field, value] : track1) ASSERT_TRUE(client_->SetW(TrackFile(1).c_str(), field.c_str(), value.c_str()));
  for (const auto& [field, value] : track2) ASSERT_TRUE(client_->SetW(TrackFile(2).c_str(), field.c_str(), value.c_str()));
  ASSERT_TRUE(client_->Write());
  End();

  Begin(disc, {{"UseLocalCDDB", "1"}});
  ExpectFields(1, track1);
  ExpectFields(2, track2);
  End();
  ForgetLocalRecord(serial);
}

// The fields every track answers, and what no call answers.
TEST_F(ExtendedFileInfo, LimitsOfTheCalls) {
  const uint32_t serial = kLimitsSerial;
  ForgetLocalRecord(serial);
  DiscModel disc = MakeEnhancedDisc({15000, 4600}, 3000, serial);
  Begin(disc, {{"UseLocalCDDB", "1"}});
  // Hosts ask the type with an empty name when they load a plug-in.
  EXPECT_EQ(client_->GetW(L"", "type"), L"0");
  EXPECT_EQ(client_->GetW(nullptr, "TYPE"), L"0");
  EXPECT_EQ(client_->GetA("", "type"), "0");
  EXPECT_EQ(client_->GetW(L"", "title"), std::nullopt);
  ExpectFields(1, {{"type", L"0"},
                   {"family", L"Audio CD track"},
                   {"length", L"200000"},
                   {"track", L"1/3"},
                   {"bitrate", L"1411"},
                   {"lossless", L"1"},
                   {"samplerate", L"44100"},
                   {"bitspersample", L"16"},
                   {"channels", L"2"}});
  EXPECT_EQ(client_->GetW(L"cda://D,3", "formatinformation"),
            L"Size: 7056000 bytes\nCD-Data\nDigital copy: Prohibited");
  EXPECT_EQ(client_->GetW(L"cda://D,3", "bitrate"), std::nullopt) << "a data track has no audio format";
  for (const wchar_t* file : {L"D:\\Track04.cda", L"D:\\music\\song.mp3", L"E:\\Track01.cda"})
    EXPECT_EQ(client_->GetW(file, "track"), std::nullopt);
  // Full-width letters that a code page's best fit would make "D:\Track01.cda".
  const wchar_t* lookalike = L"\uFF24\uFF1A\\Track01.\uFF43\uFF44\uFF41";
  EXPECT_EQ(client_->GetW(lookalike, "track"), std::nullopt);
  EXPECT_FALSE(client_->SetW(lookalike, "title", L"Not drive D:'s"));
  EXPECT_FALSE(client_->SetW(L"D:\\Track0\uFF11.cda", "title", L"Not track 1's"));
  const std::wstring track1 = TrackFile(1);
  EXPECT_EQ(client_->GetW(track1.c_str(), "title"), std::nullopt) << "an unnamed disc";
  EXPECT_EQ(client_->GetW(track1.c_str(), "comment"), std::nullopt);
  EXPECT_EQ(client_->get_w(track1.c_str(), nullptr, nullptr, 10), 0);
  EXPECT_EQ(client_->GetW(track1.c_str(), "track", 0), std::nullopt);
  EXPECT_EQ(client_->GetW(track1.c_str(), "track", 65537), std::nullopt);
  EXPECT_EQ(client_->GetW(track1.c_str(), "track", 65536), L"1/3");

  // Cuts fall between characters: never inside a surrogate pair or a
  // double-byte character, and the terminator always fits.
  const std::wstring title = L"a\U0001F3B5\u6771\u4eac";
  ASSERT_TRUE(client_->SetW(track1.c_str(), "title", title.c_str()));
  ASSERT_TRUE(client_->Write());
  const size_t kept[] = {0, 0, 1, 1, 3, 4, 5};  // by length: the terminator takes one
  for (size_t length = 1; length <= 6; ++length)
    EXPECT_EQ(client_->GetW(track1.c_str(), "title", length), title.substr(0, kept[length])) << length;
  const std::string ansi = Ansi(title);
  for (size_t length = 1; length <= ansi.size() + 1; ++length) {
    std::optional<std::string> cut = client_->GetA(NarrowTrackFile(1).c_str(), "title", length);
    ASSERT_TRUE(cut) << length;
    EXPECT_LE(cut->size(), length - 1);
    EXPECT_EQ(ansi.substr(0, cut->size()), *cut) << length;
    EXPECT_EQ(Ansi(Wide(*cut)), *cut) << "whole characters only, " << length;
    if (length > ansi.size()) {
      EXPECT_EQ(*cut, ansi);
    }
  }
  End();

  // No disc: nothing but the type.
  PluginSession& empty = Begin(disc, {{"UseLocalCDDB", "1"}});
  empty.drive.EjectDisc();
  EXPECT_EQ(client_->GetW(track1.c_str(), "track"), std::nullopt);
  EXPECT_EQ(client_->GetW(L"", "type"), L"0");
  End();
  ForgetLocalRecord(serial);
}

// A server that never answers: every call answers at once with what it
// knows, and the names are not there.
TEST_F(ExtendedFileInfo, CallsAnswerWhileTheServerHangs) {
  const uint32_t serial = kSourceSerials + 8;
  ForgetLocalRecord(serial);
  g_cddb.Control("mode hang");
  Begin(MakeAudioDisc({6000, 6500, 7000}, serial),
        {{"UseCDDB", "1"}, {"Protocol", "0"}, {"CDDBAddress", "127.0.0.1:" + std::to_string(g_cddb.Port("cddbp"))}});
  const std::wstring file = TrackFile(2);
  EXPECT_EQ(client_->GetW(file.c_str(), "title"), std::nullopt);
  EXPECT_EQ(client_->GetW(file.c_str(), "track"), L"2/3");
  EXPECT_EQ(client_->GetW(file.c_str(), "artist"), std::nullopt);
  End();
  g_cddb.Control("mode none");
  ForgetLocalRecord(serial);
}

// The Info Box shows the exact names and keeps what is typed in any script.
TEST(InfoBoxUnicode, ShowsAndStoresNamesOutsideTheCodePage) {
  ASSERT_TRUE(PrepareDialogHost());
  const uint32_t serial = kInfoBoxSerial + GetACP();
  WriteLocalRecord(serial, {{"NumTracks", "2"}});
  {
    PluginSession session;
    session.drive.InsertDisc(MakeAudioDisc({4500, 4600}, serial));
    ASSERT_TRUE(session.Start({{"UseLocalCDDB", "1"}}));
    FileInfoClient client(session.plugin.module);
    const std::wstring title = L"\u0395\u03bb\u03bb\u03ac\u03b4\u03b1";  // Greek with its accent
    const std::wstring artist = L"Bj\u00f6rk Gu\u00f0mundsd\u00f3ttir";
    const std::wstring album = L"\u041f\u0435\u0441\u043d\u0438 \u00e6\u00f0";
    ASSERT_TRUE(client.SetW(L"D:\\Track01.cda", "title", title.c_str()));
    ASSERT_TRUE(client.SetW(L"D:\\Track01.cda", "albumartist", artist.c_str()));
    ASSERT_TRUE(client.SetW(L"D:\\Track01.cda", "album", album.c_str()));
    ASSERT_TRUE(client.Write());
    In_Module* record = session.plugin.record;
    {
      DialogSession dialog([record] { record->InfoBox("D:\\Track01.cda", nullptr); });
      HWND box = dialog.WaitForDialog("CD Info Box");
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(ControlTextW(box, IDC_INFO_TITLE), title);
      EXPECT_EQ(ControlTextW(box, IDC_INFO_ARTIST), artist);
      EXPECT_EQ(ControlTextW(box, IDC_INFO_ALBUM), album);
      EXPECT_FALSE(SaveBuildScreenshot(box, "info_box_unicode_cp" + std::to_string(GetACP())).empty());
      TypeTextW(box, IDC_INFO_TITLE, L"\u0416\u0443\u0440\u0430\u0432\u043b\u0438 \u6771");
      Click(box, IDOK);
      ASSERT_TRUE(dialog.WaitForClose());
    }
    EXPECT_EQ(client.GetW(L"D:\\Track01.cda", "title"), L"\u0416\u0443\u0440\u0430\u0432\u043b\u0438 \u6771");
    EXPECT_EQ(client.GetW(L"D:\\Track01.cda", "albumartist"), artist) << "left as it was";
    EXPECT_EQ(client.overruns, 0u);
    session.Unload();
  }
  EXPECT_TRUE(PluginSession::WaitForModuleGone(kLookupWaitMs));
  ForgetLocalRecord(serial);
}

}  // namespace

int main(int argc, char** argv) {
  KeepScreenshotsInBuildTree();
  int code;
  if (!RunFromScratchCopy(code)) return code;
  ::testing::InitGoogleTest(&argc, argv);
  if (!g_cddb.Start() || !g_musicbrainz.Start()) {
    std::fprintf(stderr, "a server stand-in did not start\n");
    return 1;
  }
  int result = RUN_ALL_TESTS();
  g_musicbrainz.Stop();
  g_cddb.Stop();
  return result;
}
