// The CD Info Box, opened through the host's InfoBox callback of the shipped
// DLL after the host asked for a title (which reads the TOC and looks the
// disc up in cdplayer.ini), and driven like a user would.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cd_text_packs.h"
#include "disc_model.h"
#include "metadata/cover_art/win32/cover_store.h"
#include "metadata/musicbrainz/musicbrainz_reply.h"
#include "png_writer.h"
#include "resources/resource.h"
#include "win32/build_screenshot.h"
#include "win32/cddb_test_server.h"
#include "win32/cover_art_test_server.h"
#include "win32/dialog_driver.h"
#include "shared_data.h"
#include "win32/local_disc_db.h"
#include "win32/musicbrainz_test_server.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy.h"

namespace {

CddbTestServer g_server;
MusicBrainzTestServer g_musicbrainz;

constexpr char kCaption[] = "CD Info Box";
// Types a file name into the system's Open dialog: the edit field of the
// combo box inside its file name box.
void SetOpenFileName(HWND open, const std::string& path) {
  HWND box = GetDlgItem(open, 0x47C);
  HWND combo = FindWindowExA(box, nullptr, "ComboBox", nullptr);
  HWND edit = FindWindowExA(combo ? combo : box, nullptr, "Edit", nullptr);
  SendMessageA(edit ? edit : box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}
using Lines = std::vector<std::string>;

// Two audio tracks (the first 15000 sectors, copy permitted) and a data track.
DiscModel TestDisc(uint32_t serial) {
  DiscModel disc = MakeEnhancedDisc({15000, 7537}, 3000, serial);
  disc.tracks[0].control = kControlCopyPermitted;
  return disc;
}

// The demo disc, known to the CDDB test server.
DiscModel ServerKnownDisc(uint32_t serial) { return MakeAudioDisc({1500, 1875, 2250, 2625, 3000}, serial); }

const std::vector<std::pair<std::string, std::string>> kKnownNames = {
    {"Artist", "The Artist"}, {"Title", "The Album"}, {"NumTracks", "3"},
    {"0", "First"},           {"1", "Second"},        {"2", "Data"}};

const SettingsList kLocalDatabaseOn = {{"UseLocalCDDB", "1"}};

// What a store leaves in a section that held only this line: the record, in
// its key order, with Artist in place.
const Lines kUntouched = {"Artist=(untouched)"};

bool WaitForTranscript(const char* event) {
  for (int tries = 0; tries < 500; ++tries, Sleep(10))
    if (g_server.Transcript().find(event) != std::string::npos) return true;
  return false;
}

class InfoBox : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(PrepareDialogHost()); }
  // Section "0" is where names for no described disc would go; no test keeps one.
  void SetUp() override { ForgetLocalRecord(0); }
  void TearDown() override {
    ForgetLocalRecord(0);
    End();
    if (serial_) ForgetLocalRecord(serial_);
  }

  // Each case has a disc serial of its own in the shared cdplayer.ini.
  void UseDisc(uint32_t serial, bool known) {
    if (serial_) ForgetLocalRecord(serial_);
    serial_ = serial;
    if (known) {
      WriteLocalRecord(serial, kKnownNames);
    } else {
      ForgetLocalRecord(serial);
    }
  }
  // A fresh plug-in with the disc in drive D; the host asks for track 1's
  // title first unless told not to, then opens the box for `name`.
  // `before_box` runs between the two.
  HWND Open(const SettingsList& settings, const std::string& name, bool title_first = true,
            const std::function<void()>& before_box = {}) {
    End();
    plugin_ = std::make_unique<PluginSession>();
    DiscModel disc = own_disc_ ? *own_disc_ : server_disc_ ? ServerKnownDisc(serial_) : TestDisc(serial_);
    if (cd_text_disc_) {
      CdTextBlockNames names;
      names.titles = {"Disc Album", "Opening", "Closing"};
      names.performers = {"Disc Band"};
      disc.cd_text = BuildCdTextPacks({names});
    }
    plugin_->drive.InsertDisc(disc);
    if (!plugin_->Start(settings)) return nullptr;
    if (title_first) plugin_->Title("D:\\Track01.cda");
    if (before_box) before_box();
    In_Module* record = plugin_->plugin.record;
    dialog_ = std::make_unique<DialogSession>([record, name] { record->InfoBox(name.c_str(), nullptr); });
    return dialog_->WaitForDialog(kCaption);
  }
  bool Close(HWND box, int button) {
    Click(box, button);
    return dialog_->WaitForClose();
  }
  void End() {
    dialog_.reset();
    plugin_.reset();
  }
  // Replaces the disc's record behind the plug-in's back: only a store changes it again.
  void MarkRecord() { WriteLocalRecord(serial_, {{"Artist", "(untouched)"}}); }
  // Clicks these check boxes of the CDDB page in the configuration dialog, then OK.
  void ClickInConfig(const std::vector<int>& boxes) {
    In_Module* record = plugin_->plugin.record;
    DialogSession config([record] { record->Config(nullptr); });
    HWND dialog = config.WaitForDialog("Vantrel Configuration");
    HWND cddb_page = FindChildDialogWith(dialog, IDC_USE_LOCAL_CDDB);
    ASSERT_NE(cddb_page, nullptr);
    for (int box : boxes) Click(cddb_page, box);
    Click(dialog, IDOK);
    ASSERT_TRUE(config.WaitForClose());
  }

  uint32_t serial_ = 0;
  bool server_disc_ = false;  // the drive holds ServerKnownDisc, not TestDisc
  bool cd_text_disc_ = false;  // the disc carries CD-Text
  std::optional<DiscModel> own_disc_;  // in place of both
  std::unique_ptr<PluginSession> plugin_;
  std::unique_ptr<DialogSession> dialog_;
};

TEST_F(InfoBox, ShowsTheTrackItsNamesAndItsDescription) {
  struct Case {
    const char* name;
    const char* title;
    const char* text;
  } cases[] = {
      {"D:\\Track01.cda", "First",
       "Size: 35280000 bytes\nLength: 200 seconds\nCD-DA 44100Hz Stereo\n1411kbit\n"
       "Pre-emphasis: No\nDigital copy: Permitted"},
      {"cda://d,3", "Data", "Size: 7056000 bytes\nCD-Data\nDigital copy: Prohibited"},
  };
  for (const Case& c : cases) {
    UseDisc(0x1F0B0001, true);
    HWND box = Open(kLocalDatabaseOn, c.name);
    ASSERT_NE(box, nullptr) << c.name;
    EXPECT_EQ(ControlText(box, IDC_INFO_TRACK_NAME), c.name);
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(box, IDC_INFO_TRACK_NAME), GWL_STYLE) & ES_READONLY);
    EXPECT_EQ(ControlText(box, IDC_INFO_TITLE), c.title);
    EXPECT_EQ(ControlText(box, IDC_INFO_ARTIST), "The Artist");
    EXPECT_EQ(ControlText(box, IDC_INFO_ALBUM), "The Album");
    EXPECT_EQ(ControlText(box, IDC_INFO_TEXT), c.text);
    EXPECT_TRUE(IsControlEnabled(box, IDOK));
    EXPECT_FALSE(SaveBuildScreenshot(box, c.title == std::string("First") ? "info_box" : "info_box_data_track").empty());
    ASSERT_TRUE(Close(box, IDCANCEL)) << c.name;
  }
}

TEST_F(InfoBox, OkStoresOnlyRealChanges) {
  struct Case {
    const char* what;
    bool known;  // the disc has a record when the title is asked for
    const char* title;  // typed into the edit; null: left alone
    const char* album;
    Lines record;  // after OK
  } cases[] = {
      {"names known, nothing changed", true, nullptr, nullptr, kUntouched},
      {"names known, letter case of the title", true, "first", nullptr,
       {"Artist=The Artist", "Title=The Album", "NumTracks=3", "0=first", "1=Second", "2=Data"}},
      {"nothing known, nothing typed", false, nullptr, nullptr, kUntouched},
      {"nothing known, only the album typed", false, nullptr, "Typed Album",
       {"Artist=", "Title=Typed Album", "NumTracks=3", "0=", "1=", "2="}},
  };
  uint32_t serial = 0x1F0B0010;
  for (const Case& c : cases) {
    UseDisc(++serial, c.known);
    HWND box = Open(kLocalDatabaseOn, "D:\\Track01.cda");
    ASSERT_NE(box, nullptr) << c.what;
    MarkRecord();
    if (c.title) TypeText(box, IDC_INFO_TITLE, c.title);
    if (c.album) TypeText(box, IDC_INFO_ALBUM, c.album);
    EXPECT_FALSE(SaveBuildScreenshot(box, "info_box_store_" + std::to_string(serial & 0xF)).empty());
    ASSERT_TRUE(Close(box, IDOK)) << c.what;
    EXPECT_EQ(LocalRecord(serial), c.record) << c.what;
  }
}

TEST_F(InfoBox, StoredNamesMakeTheTitle) {
  UseDisc(0x1F0B0020, true);
  HWND box = Open(kLocalDatabaseOn, "D:\\Track02.cda");
  ASSERT_NE(box, nullptr);
  TypeText(box, IDC_INFO_TITLE, "Second, renamed");
  ASSERT_TRUE(Close(box, IDOK));
  EXPECT_EQ(plugin_->Title("D:\\Track02.cda"), "The Artist - Second, renamed");
  EXPECT_EQ(plugin_->Title("D:\\Track01.cda"), "The Artist - First");
}

TEST_F(InfoBox, WithoutTheLocalDatabaseItOnlyShows) {
  UseDisc(0x1F0B0030, true);
  HWND box = Open({}, "D:\\Track01.cda");
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(IsControlEnabled(box, IDOK));
  EXPECT_FALSE(SaveBuildScreenshot(box, "info_box_view_only").empty());
  Click(box, IDOK);  // a disabled button cannot be clicked
  EXPECT_EQ(dialog_->WaitForDialog(kCaption, 200), box);
  ASSERT_TRUE(Close(box, IDCANCEL));
  EXPECT_EQ(LocalRecord(serial_).size(), kKnownNames.size());
}

TEST_F(InfoBox, TracksWithoutDiscInformationShowNoNamesAndStoreNothing) {
  struct Case {
    const char* what;
    const char* name;
    bool title_first;
  } cases[] = {
      {"past the last track", "D:\\Track09.cda", true},
      {"track 100", "D:\\Track100.cda", true},
      {"empty name", "", true},
      {"before any TOC was read", "D:\\Track01.cda", false},
  };
  for (const Case& c : cases) {
    UseDisc(0x1F0B0040, true);
    HWND box = Open(kLocalDatabaseOn, c.name, c.title_first);
    ASSERT_NE(box, nullptr) << c.what;
    EXPECT_EQ(ControlText(box, IDC_INFO_TRACK_NAME), c.name);
    EXPECT_EQ(ControlText(box, IDC_INFO_TITLE), "") << c.what;
    EXPECT_EQ(ControlText(box, IDC_INFO_ARTIST), "") << c.what;
    EXPECT_EQ(ControlText(box, IDC_INFO_ALBUM), "") << c.what;
    EXPECT_EQ(ControlText(box, IDC_INFO_TEXT), "No disc information") << c.what;
    if (c.title_first && c.name[0] == '\0') {
      EXPECT_FALSE(SaveBuildScreenshot(box, "info_box_no_information").empty());
    }
    MarkRecord();
    TypeText(box, IDC_INFO_ALBUM, "Typed Album");
    ASSERT_TRUE(Close(box, IDOK)) << c.what;
    EXPECT_EQ(LocalRecord(serial_), kUntouched) << c.what;
    EXPECT_TRUE(LocalRecord(0).empty()) << c.what << ": nothing for an undescribed disc";
  }
}

// The titles were asked for while every source was off, so the disc was
// never described; then the user switched the local database on.
TEST_F(InfoBox, NamesForADiscNotDescribedYetAreNotStored) {
  UseDisc(0x1F0B0060, false);
  HWND box = Open({{"UseCDText", "0"}}, "D:\\Track01.cda", true, [this] { ClickInConfig({IDC_USE_LOCAL_CDDB}); });
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(IsControlEnabled(box, IDOK));
  EXPECT_EQ(ControlText(box, IDC_INFO_TEXT).substr(0, 21), "Size: 35280000 bytes\n");
  TypeText(box, IDC_INFO_ALBUM, "Typed Album");
  EXPECT_FALSE(SaveBuildScreenshot(box, "info_box_not_described").empty());
  ASSERT_TRUE(Close(box, IDOK));
  EXPECT_TRUE(LocalRecord(serial_).empty());
  EXPECT_TRUE(LocalRecord(0).empty()) << "no record for a disc of serial 0 and no tracks";
  EXPECT_EQ(plugin_->Title("D:\\Track01.cda"), "CD Track 1") << "described now, and still unnamed";
}

// Confirmed names must not be replaced by a lookup that was still waiting for
// the server: storing them ends it.
TEST_F(InfoBox, StoringWhileALookupWaitsEndsThatLookup) {
  ASSERT_NE(g_server.Port("cddbp"), 0) << "the CDDB test server is not running";
  g_server.Control("clear");
  g_server.Control("next hang");
  UseDisc(0x1F0B0050, false);
  const SettingsList settings = {{"UseCDDB", "1"},
                                 {"UseLocalCDDB", "1"},
                                 {"CDDBAddress", "127.0.0.1:" + std::to_string(g_server.Port("cddbp"))}};
  HWND box = Open(settings, "D:\\Track01.cda");
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(WaitForTranscript(" accept")) << "the lookup is waiting on the server";
  TypeText(box, IDC_INFO_ALBUM, "Mine");
  EXPECT_FALSE(SaveBuildScreenshot(box, "info_box_during_lookup").empty());
  ASSERT_TRUE(Close(box, IDOK));
  EXPECT_TRUE(WaitForTranscript(" eof")) << "the lookup's connection is closed";
  EXPECT_EQ(LocalRecord(serial_), (Lines{"Artist=", "Title=Mine", "NumTracks=3", "0=", "1=", "2="}));
  Sleep(300);
  EXPECT_EQ(plugin_->TitleUpdates(), 0u);
  EXPECT_TRUE(plugin_->bench.MessageBoxes().empty());
  g_server.Control("mode none");
}

// The host keeps asking for titles while the box is open, so a lookup can
// deliver names the box never showed. OK with the fields as shown keeps them.
TEST_F(InfoBox, UnchangedOkKeepsNamesThatArrivedWhileTheBoxWasOpen) {
  ASSERT_NE(g_server.Port("cddbp"), 0) << "the CDDB test server is not running";
  g_server.Control("mode none");
  UseDisc(0x1F0B0070, false);
  server_disc_ = true;
  // Titles asked for with every source off: the TOC is read, the disc not yet described.
  const SettingsList settings = {{"UseCDText", "0"},
                                 {"CDDBAddress", "127.0.0.1:" + std::to_string(g_server.Port("cddbp"))}};
  HWND box = Open(settings, "D:\\Track01.cda", true,
                  [this] { ClickInConfig({IDC_USE_CDDB, IDC_USE_LOCAL_CDDB}); });
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ControlText(box, IDC_INFO_TITLE), "");
  plugin_->Title("D:\\Track01.cda");  // describes the disc and starts its lookup
  ASSERT_TRUE(plugin_->WaitForTitleUpdates(1, 20000));
  ASSERT_EQ(plugin_->Title("D:\\Track01.cda"), "Vantrel Demo Ensemble - A440 Sine");
  const Lines found = LocalRecord(serial_);
  ASSERT_EQ(found.size(), 8u);
  EXPECT_FALSE(SaveBuildScreenshot(box, "info_box_names_arrived").empty());
  ASSERT_TRUE(Close(box, IDOK));
  EXPECT_EQ(LocalRecord(serial_), found);
  EXPECT_EQ(plugin_->Title("D:\\Track01.cda"), "Vantrel Demo Ensemble - A440 Sine");
}

// OK while the disc's lookup has delivered names the host has not asked for
// yet: the typed title goes into the server's record, whose other names stay.
TEST_F(InfoBox, OkAfterALookupDeliveredKeepsTheServersOtherNames) {
  ASSERT_NE(g_server.Port("cddbp"), 0) << "the CDDB test server is not running";
  g_server.Control("mode none");
  UseDisc(0x1F0B0080, false);
  server_disc_ = true;
  // Every source off while the box opens, so the disc is described only later.
  const SettingsList settings = {{"UseCDText", "0"},
                                 {"CDDBAddress", "127.0.0.1:" + std::to_string(g_server.Port("cddbp"))}};
  HWND box = Open(settings, "D:\\Track01.cda", true,
                  [this] { ClickInConfig({IDC_USE_CDDB, IDC_USE_LOCAL_CDDB}); });
  ASSERT_NE(box, nullptr);
  plugin_->Title("D:\\Track01.cda");  // describes the disc and starts its lookup
  ASSERT_TRUE(plugin_->WaitForTitleUpdates(1, 20000)) << "the lookup has delivered";
  Lines expected = LocalRecord(serial_);
  ASSERT_EQ(expected.size(), 8u);
  TypeText(box, IDC_INFO_TITLE, "Mine");
  ASSERT_TRUE(Close(box, IDOK));
  expected[3] = "0=Mine";
  EXPECT_EQ(LocalRecord(serial_), expected);
  EXPECT_EQ(plugin_->Title("D:\\Track01.cda"), "Vantrel Demo Ensemble - Mine");
  EXPECT_EQ(plugin_->Title("D:\\Track02.cda"), "Vantrel Demo Ensemble - Rising Sweep");
}

// The host asks for another disc's titles while the box is open: OK still
// stores into the record of the disc the box showed.
TEST_F(InfoBox, OkAfterAnotherDiscWasDescribedStoresForTheDiscShown) {
  const uint32_t other = 0x1F0B0091;
  const Lines other_record = {"Artist=Other", "NumTracks=3", "0=Other One"};
  WriteLocalRecord(other, {{"Artist", "Other"}, {"NumTracks", "3"}, {"0", "Other One"}});
  UseDisc(0x1F0B0090, true);
  HWND box = Open(kLocalDatabaseOn, "D:\\Track02.cda");
  ASSERT_NE(box, nullptr);
  plugin_->drive.InsertDisc(TestDisc(other));
  EXPECT_EQ(plugin_->Title("D:\\Track01.cda"), "Other - Other One");
  TypeText(box, IDC_INFO_TITLE, "Renamed");
  ASSERT_TRUE(Close(box, IDOK));
  EXPECT_EQ(LocalRecord(serial_),
            (Lines{"Artist=The Artist", "Title=The Album", "NumTracks=3", "0=First", "1=Renamed", "2=Data"}));
  EXPECT_EQ(LocalRecord(other), other_record);
  EXPECT_EQ(plugin_->Title("D:\\Track02.cda"), "Other - ") << "the disc in the drive keeps its names";
  ForgetLocalRecord(other);
}

// Names from the disc's CD-Text are shown like any others, and a correction
// is stored over the record they were kept in.
TEST_F(InfoBox, ShowsAndStoresNamesFromTheDiscsCdText) {
  UseDisc(0x1F0B00A0, false);
  cd_text_disc_ = true;
  HWND box = Open(kLocalDatabaseOn, "D:\\Track01.cda");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ControlText(box, IDC_INFO_TITLE), "Opening");
  EXPECT_EQ(ControlText(box, IDC_INFO_ARTIST), "Disc Band");
  EXPECT_EQ(ControlText(box, IDC_INFO_ALBUM), "Disc Album");
  TypeText(box, IDC_INFO_TITLE, "Mine");
  ASSERT_TRUE(Close(box, IDOK));
  EXPECT_EQ(LocalRecord(serial_), (Lines{"Artist=Disc Band", "Title=Disc Album", "NumTracks=3", "0=Mine",
                                         "1=Closing", "2="}));
  EXPECT_EQ(plugin_->Title("D:\\Track01.cda"), "Disc Band - Mine");
}

unsigned MusicBrainzRequests() {
  std::string stats = g_musicbrainz.Control("stats");
  size_t at = stats.find("requests=");
  return at == std::string::npos ? 0 : static_cast<unsigned>(std::atoi(stats.c_str() + at + 9));
}

bool WaitForText(HWND box, int id, const std::string& text) {
  for (int tries = 0; tries < 1000; ++tries, Sleep(10))
    if (ControlText(box, id) == text) return true;
  return false;
}

// Medium 1 of "Repercussions", a set of two nine-track CDs, with every track a
// second longer: MusicBrainz knows it only by its TOC, and lists both media.
std::optional<DiscModel> TocOnlyDisc(uint32_t serial) {
  return MakeDiscFromOffsets({150, 23378, 49000, 73530, 99115, 125723, 147998, 172750, 195009}, 215812, serial);
}

class InfoBoxReleases : public InfoBox {
 protected:
  void SetUp() override {
    InfoBox::SetUp();
    ASSERT_NE(g_musicbrainz.Port("control"), 0) << "the MusicBrainz stand-in is not running";
    g_musicbrainz.Control("mode none");
    g_musicbrainz.Control("clear");
  }
  void TearDown() override {
    InfoBox::TearDown();
    // A new module spaces its requests afresh; the stand-in's rule holds across them.
    Sleep(1000);
  }
  SettingsList MusicBrainzOn() const {
    return {{"UseMusicBrainz", "1"}, {"UseLocalCDDB", "1"}, {"MusicBrainzAddress", g_musicbrainz.Address()}};
  }
};

TEST_F(InfoBoxReleases, PickingAnotherReleaseRenamesAtOnceAndOkKeepsItForTheNextRun) {
  if (SharedDataDir().empty()) GTEST_SKIP() << "shared data absent";
  UseDisc(0x1F0B00B0, false);
  own_disc_ = TocOnlyDisc(serial_);
  ASSERT_TRUE(own_disc_);
  HWND box = Open(MusicBrainzOn(), "D:\\Track01.cda", true, [this] {
    ASSERT_TRUE(plugin_->WaitForTitleUpdates(1, 20000));
    ASSERT_EQ(plugin_->Title("D:\\Track01.cda"), "Distance - Magnesium");
  });
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ComboItems(box, IDC_INFO_RELEASE),
            (Lines{"Repercussions - Distance, 2008, GB, medium 1 of 2", "Repercussions - Distance, 2008, GB, medium 2 of 2"}));
  EXPECT_EQ(ComboSelection(box, IDC_INFO_RELEASE), 0) << "the release in use";
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(box, IDC_INFO_RELEASE)));
  EXPECT_FALSE(SaveBuildScreenshot(box, "info_box_releases").empty());

  ChooseComboItem(box, IDC_INFO_RELEASE, 1);
  EXPECT_EQ(ControlText(box, IDC_INFO_TITLE), "V") << "the box renames at once";
  EXPECT_EQ(ControlText(box, IDC_INFO_ALBUM), "Repercussions");
  EXPECT_EQ(plugin_->Title("D:\\Track01.cda"), "Distance - Magnesium") << "nothing stored before OK";
  const size_t updates = plugin_->TitleUpdates();
  ASSERT_TRUE(Close(box, IDOK));
  EXPECT_TRUE(plugin_->WaitForTitleUpdates(updates + 1, 5000)) << "the host is told to ask again";
  EXPECT_EQ(plugin_->Title("D:\\Track01.cda"), "Distance - V");
  EXPECT_EQ(plugin_->Title("D:\\Track02.cda"), "Distance - Headstrung");
  const Lines record = LocalRecord(serial_);
  ASSERT_EQ(record.size(), 3u + 9u);
  EXPECT_EQ(record[3], "0=V");

  // The next run names the disc from the stored choice, asking nobody.
  g_musicbrainz.Control("clear");
  End();
  plugin_ = std::make_unique<PluginSession>();
  plugin_->drive.InsertDisc(*own_disc_);
  ASSERT_TRUE(plugin_->Start(MusicBrainzOn()));
  EXPECT_EQ(plugin_->Title("D:\\Track01.cda"), "Distance - V");
  Sleep(300);
  EXPECT_EQ(MusicBrainzRequests(), 0u);
}

// An answer as large as a lookup takes, of one-track media that all hold the
// disc: the box opens and lists the first releases only.
TEST_F(InfoBoxReleases, AnAnswerOfThousandsOfMediaListsAtMostTheCapAndTheBoxOpens) {
  UseDisc(0x1F0B00D0, false);
  own_disc_ = MakeAudioDisc({4500}, serial_);
  g_musicbrainz.Control("mode many-media");
  HWND box = Open(MusicBrainzOn(), "D:\\Track01.cda", true,
                  [this] { ASSERT_TRUE(plugin_->WaitForTitleUpdates(1, 20000)); });
  ASSERT_NE(box, nullptr);
  const Lines releases = ComboItems(box, IDC_INFO_RELEASE);
  ASSERT_EQ(releases.size(), kMaxMusicBrainzCandidates);
  EXPECT_EQ(releases.front(), "Edition 1 - Artist, medium 1 of 1");
  EXPECT_EQ(ControlText(box, IDC_INFO_TITLE), "Track");
  ASSERT_TRUE(Close(box, IDCANCEL));
}

TEST_F(InfoBoxReleases, OneReleaseShowsNoDropDown) {
  UseDisc(0x1F0B00C0, true);
  HWND box = Open(MusicBrainzOn(), "D:\\Track01.cda");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ControlText(box, IDC_INFO_TITLE), "First") << "named from cdplayer.ini";
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(box, IDC_INFO_RELEASE)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(box, IDC_INFO_RELEASE_LABEL)));
  ASSERT_TRUE(Close(box, IDCANCEL));
}

// A CDDB server's inexact answer lists two discs: both are offered, the
// closest in use.
TEST_F(InfoBox, InexactCddbMatchesAreOfferedAsReleases) {
  ASSERT_NE(g_server.Port("cddbp"), 0) << "the CDDB test server is not running";
  g_server.Control("mode none");
  UseDisc(0x1F0B00F0, false);
  own_disc_ = MakeAudioDisc({15000, 15000, 15000}, serial_);
  const SettingsList settings = {{"UseCDDB", "1"},
                                 {"UseLocalCDDB", "1"},
                                 {"UseCDText", "0"},
                                 {"CDDBAddress", "127.0.0.1:" + std::to_string(g_server.Port("cddbp"))}};
  HWND box = Open(settings, "D:\\Track02.cda", true,
                  [this] { ASSERT_TRUE(plugin_->WaitForTitleUpdates(1, 20000)); });
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ComboItems(box, IDC_INFO_RELEASE),
            (Lines{"Close But Not Exact - Near Match Quartet, 2001", "Second Candidate - Farther Trio, 2002"}));
  EXPECT_EQ(ControlText(box, IDC_INFO_TITLE), "Second Near");
  ChooseComboItem(box, IDC_INFO_RELEASE, 1);
  EXPECT_EQ(ControlText(box, IDC_INFO_TITLE), "Farther Two");
  ASSERT_TRUE(Close(box, IDOK));
  EXPECT_EQ(plugin_->Title("D:\\Track02.cda"), "Farther Trio - Farther Two");
  EXPECT_EQ(LocalRecord(serial_)[1], "Title=Second Candidate");
}

// Every source off: nothing is sent until the user asks, and then MusicBrainz
// is asked once, for this disc.
TEST_F(InfoBoxReleases, LookUpWithEverySourceOffAsksMusicBrainzOnce) {
  if (SharedDataDir().empty()) GTEST_SKIP() << "shared data absent";
  UseDisc(0x1F0B00D0, false);
  // The disc the stand-in serves its release file for.
  own_disc_ = MakeDiscFromOffsets({150, 20000, 40000}, 60000, serial_);
  ASSERT_TRUE(own_disc_);
  const SettingsList every_source_off = {{"UseCDText", "0"}, {"MusicBrainzAddress", g_musicbrainz.Address()}};
  HWND box = Open(every_source_off, "D:\\Track01.cda");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ControlText(box, IDC_INFO_TITLE), "");
  EXPECT_TRUE(IsControlEnabled(box, IDC_INFO_LOOKUP));
  Sleep(300);
  EXPECT_EQ(MusicBrainzRequests(), 0u) << "nothing is sent unasked";

  g_musicbrainz.Control("next hang");
  Click(box, IDC_INFO_LOOKUP);
  EXPECT_EQ(ControlText(box, IDC_INFO_STATUS).substr(0, 10), "Looking up");
  EXPECT_FALSE(IsControlEnabled(box, IDC_INFO_LOOKUP));
  for (int tries = 0; tries < 500 && MusicBrainzRequests() == 0; ++tries) Sleep(10);
  // The box answers while the service does not.
  TypeText(box, IDC_INFO_ALBUM, "typed while waiting");
  EXPECT_EQ(ControlText(box, IDC_INFO_ALBUM), "typed while waiting");
  EXPECT_FALSE(SaveBuildScreenshot(box, "info_box_looking_up").empty());
  // Closing the box ends the request: nothing arrives afterwards.
  ASSERT_TRUE(Close(box, IDCANCEL));
  g_musicbrainz.Control("mode none");
  Sleep(500);
  EXPECT_EQ(plugin_->Title("D:\\Track01.cda"), "CD Track 1");
  EXPECT_EQ(MusicBrainzRequests(), 1u);

  Sleep(1000);  // the module's one request a second
  g_musicbrainz.Control("clear");
  dialog_ = std::make_unique<DialogSession>(
      [record = plugin_->plugin.record] { record->InfoBox("D:\\Track01.cda", nullptr); });
  box = dialog_->WaitForDialog(kCaption);
  ASSERT_NE(box, nullptr);
  Click(box, IDC_INFO_LOOKUP);
  ASSERT_TRUE(WaitForText(box, IDC_INFO_TITLE, "the Love Bug"));
  EXPECT_EQ(ControlText(box, IDC_INFO_ARTIST), "m-flo");
  EXPECT_EQ(ControlText(box, IDC_INFO_STATUS), "");
  EXPECT_TRUE(IsControlEnabled(box, IDC_INFO_LOOKUP));
  EXPECT_EQ(MusicBrainzRequests(), 1u) << "exactly one request";
  EXPECT_NE(g_musicbrainz.Transcript().find("&toc=1+3+60000+150+20000+40000&"), std::string::npos);
  ASSERT_TRUE(Close(box, IDCANCEL));
  // The track's own credit makes its title.
  EXPECT_EQ(plugin_->Title("D:\\Track03.cda"), "BAGDAD CAFE THE trench town - the Love Bug (cover)")
      << "the host's titles have the names";
  EXPECT_TRUE(LocalRecord(serial_).empty()) << "nothing stored without the local database";
  EXPECT_TRUE(plugin_->bench.MessageBoxes().empty());
}

// With a source on, Look up asks it afresh, even for a disc cdplayer.ini
// names; what it finds is stored like any lookup's names.
TEST_F(InfoBox, LookUpAsksTheEnabledSourceAgain) {
  ASSERT_NE(g_server.Port("cddbp"), 0) << "the CDDB test server is not running";
  g_server.Control("mode none");
  g_server.Control("clear");
  UseDisc(0x1F0B0100, false);
  server_disc_ = true;
  WriteLocalRecord(serial_, {{"Artist", "Stored"}, {"Title", "Album"}, {"NumTracks", "5"}, {"0", "One"}});
  const SettingsList settings = {{"UseCDDB", "1"},
                                 {"UseLocalCDDB", "1"},
                                 {"CDDBAddress", "127.0.0.1:" + std::to_string(g_server.Port("cddbp"))}};
  HWND box = Open(settings, "D:\\Track01.cda");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ControlText(box, IDC_INFO_TITLE), "One");
  EXPECT_EQ(g_server.Transcript().find(" accept"), std::string::npos) << "named from cdplayer.ini";
  Click(box, IDC_INFO_LOOKUP);
  ASSERT_TRUE(WaitForText(box, IDC_INFO_TITLE, "A440 Sine"));
  EXPECT_EQ(ControlText(box, IDC_INFO_ARTIST), "Vantrel Demo Ensemble");
  ASSERT_TRUE(Close(box, IDCANCEL));
  EXPECT_EQ(LocalRecord(serial_)[0], "Artist=Vantrel Demo Ensemble");
  EXPECT_EQ(plugin_->Title("D:\\Track01.cda"), "Vantrel Demo Ensemble - A440 Sine");
}

TEST_F(InfoBoxReleases, LookUpOfADiscNobodyKnowsSaysNotFound) {
  UseDisc(0x1F0B00E0, false);
  HWND box = Open({{"UseCDText", "0"}, {"MusicBrainzAddress", g_musicbrainz.Address()}}, "D:\\Track01.cda");
  ASSERT_NE(box, nullptr);
  Click(box, IDC_INFO_LOOKUP);
  ASSERT_TRUE(WaitForText(box, IDC_INFO_STATUS, "Not found"));
  EXPECT_EQ(ControlText(box, IDC_INFO_TITLE), "");
  EXPECT_TRUE(IsControlEnabled(box, IDC_INFO_LOOKUP));
  EXPECT_EQ(MusicBrainzRequests(), 1u);
  EXPECT_FALSE(SaveBuildScreenshot(box, "info_box_not_found").empty());
  ASSERT_TRUE(Close(box, IDCANCEL));
}

// The colour of one pixel of the bitmap the box shows as the cover, and the
// bitmap's size; {-1, -1} without one.
struct ShownCover {
  SIZE size{-1, -1};
  COLORREF center = 0, top = 0;
};

ShownCover CoverShown(HWND box) {
  ShownCover shown;
  auto bitmap = reinterpret_cast<HBITMAP>(SendDlgItemMessageW(box, IDC_INFO_COVER, STM_GETIMAGE, IMAGE_BITMAP, 0));
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return shown;
  shown.size = {info.bmWidth, info.bmHeight};
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  shown.center = GetPixel(memory, info.bmWidth / 2, info.bmHeight / 2);
  shown.top = GetPixel(memory, info.bmWidth / 2, 1);
  SelectObject(memory, old);
  DeleteDC(memory);
  return shown;
}

bool IsRed(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60; }
bool IsWhite(COLORREF c) { return GetRValue(c) > 230 && GetGValue(c) > 230 && GetBValue(c) > 230; }

TEST_F(InfoBox, ShowsTheDiscsCoverAndTakesTheUsersOwnOrNone) {
  UseDisc(0x1F0B00F0, true);
  const std::string section = LocalSectionOf(serial_);
  ForgetDiscCover(section);
  // A wide red picture: shown as wide as the square, with the box's colour above and below it.
  std::vector<uint8_t> rgb;
  for (int i = 0; i < 40 * 10; ++i) rgb.insert(rgb.end(), {0xFF, 0x00, 0x00});
  std::vector<uint8_t> png = EncodePng(40, 10, rgb);
  ASSERT_TRUE(StoreUserCover(section, std::string(png.begin(), png.end())));
  HWND box = Open(kLocalDatabaseOn, "D:\\Track01.cda");
  ASSERT_NE(box, nullptr);
  RECT client{};
  GetClientRect(GetDlgItem(box, IDC_INFO_COVER), &client);
  ShownCover shown = CoverShown(box);
  EXPECT_EQ(shown.size.cx, client.right);
  EXPECT_EQ(shown.size.cy, client.bottom);
  EXPECT_TRUE(IsRed(shown.center)) << std::hex << shown.center;
  EXPECT_EQ(shown.top, GetSysColor(COLOR_BTNFACE)) << "the aspect is kept";
  EXPECT_TRUE(IsControlEnabled(box, IDC_INFO_COVER_REMOVE));

  Click(box, IDC_INFO_COVER_REMOVE);
  EXPECT_EQ(CoverShown(box).size.cx, -1);
  EXPECT_FALSE(IsControlEnabled(box, IDC_INFO_COVER_REMOVE));
  EXPECT_TRUE(ReadCoverRecord(section).ByUser) << "no fetched cover takes its place";

  // Cover...: a file that is no image is refused, a JPEG becomes the disc's cover.
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  const std::string not_image = std::string(temp) + "not-a-cover.png";
  WriteFileBytes(not_image, "<html>not an image</html>");
  const std::string jpeg = std::string(temp) + "a-cover.jpg";
  WriteFileBytes(jpeg, CoverArtTestServer::Image());
  for (const std::string& file : {not_image, jpeg}) {
    ClickLater(box, IDC_INFO_COVER_PICK);
    HWND open = dialog_->WaitForDialog("Cover of this disc");
    ASSERT_NE(open, nullptr);
    SetOpenFileName(open, file);
    Click(open, IDOK);
    ASSERT_EQ(dialog_->WaitForDialog(kCaption), box);
    if (file == not_image) {
      EXPECT_EQ(ControlText(box, IDC_INFO_STATUS), "Not a JPEG or PNG image");
    }
  }
  EXPECT_EQ(ControlText(box, IDC_INFO_STATUS), "") << "the JPEG was taken";
  shown = CoverShown(box);
  EXPECT_TRUE(IsWhite(shown.center)) << std::hex << shown.center;  // the picture's white disc
  EXPECT_EQ(ReadCoverRecord(section).File, "disc-" + section + ".jpg");
  EXPECT_FALSE(SaveBuildScreenshot(box, "info_box_cover").empty());
  ASSERT_TRUE(Close(box, IDCANCEL));
  DeleteFileA(not_image.c_str());
  DeleteFileA(jpeg.c_str());
  ForgetDiscCover(section);
}

}  // namespace

int main(int argc, char** argv) {
  KeepScreenshotsInBuildTree();
  int code;
  if (!RunFromScratchCopy(code)) return code;
  ::testing::InitGoogleTest(&argc, argv);
  if (!g_server.Start() || !g_musicbrainz.Start()) {
    std::fprintf(stderr, "a server stand-in did not start\n");
    return 1;
  }
  const int result = RUN_ALL_TESTS();
  g_musicbrainz.Stop();
  g_server.Stop();
  return result;
}
