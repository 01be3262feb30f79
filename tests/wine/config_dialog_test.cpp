// The configuration dialog with its General and CDDB pages, opened through the
// host's Config callback of the shipped DLL and driven like a user would, with
// the settings file beside the (scratch copy of the) test program.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "win32/build_screenshot.h"
#include "win32/dialog_driver.h"
#include "win32/local_disc_db.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy.h"

namespace {

// Drives the plug-in's configuration dialog through its controls and compares what the pages show
// with what the settings file holds afterwards. A test calls Open with the settings to store,
// works on the two pages through the handles the fixture keeps, and calls Close before it reads
// the file. Open tears down the previous dialog and plug-in first, so one test can run several
// cases in a loop. main lets the tests run once the program is its own scratch copy, because the
// settings file lies beside the program.
constexpr char kSection[] = "Vantrel Input Plugin";
constexpr char kCaption[] = "Vantrel Configuration";
// Handed to the profile call as the default, so that a key absent from the file can be told from
// one stored empty.
constexpr char kMissing[] = "<missing>";

// Reads the file anew at each call, so the result is what has been saved by then, not what the
// plug-in holds in memory. A value longer than 511 characters would come back cut.
std::string Setting(const char* key) {
  char value[512] = {};
  GetPrivateProfileStringA(kSection, key, kMissing, value, sizeof value, SettingsFileOfThisProgram().c_str());
  return value;
}

// Asks for the attributes instead of opening the file, so that the check itself cannot create it.
bool SettingsFileExists() {
  return GetFileAttributesA(SettingsFileOfThisProgram().c_str()) != INVALID_FILE_ATTRIBUTES;
}

// For what the dialog's thread does after a nested dialog has closed.
bool WaitUntil(const std::function<bool()>& done) {
  // The pause follows a failed check, so a condition that already holds costs no time; one that
  // stays false gives up after about two seconds (200 times 10 ms).
  for (int tries = 0; tries < 200; ++tries, Sleep(10))
    if (done()) return true;
  // The loop ends on a Sleep, so a condition met during that last pause is caught here.
  return done();
}

// Owns one plug-in and one open dialog at a time. The dialog runs code of the plug-in, so it has
// to go first: End does so explicitly, and the order of the members does the same on destruction.
// The two page handles belong to the dialog last opened and are stale once it has closed.
class ConfigDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(PrepareDialogHost()); }
  // Also closes up after a test that an ASSERT left with its dialog still open.
  void TearDown() override { End(); }

  // A fresh plug-in with only these settings in its file, drive D on the
  // machine (an ASPI device unless the ASPI manager is missing), and its
  // configuration dialog open.
  HWND Open(const SettingsList& settings, bool aspi_present = true) {
    // Without this, assigning to plugin_ below would build the new session before the old one is
    // destroyed, and would then take the plug-in away from a dialog still open on it.
    End();
    plugin_ = std::make_unique<PluginSession>();
    // The disc, and the ASPI state below, are set before Start, so the plug-in meets them from its
    // first look at the drives.
    plugin_->drive.InsertDisc(MakeAudioDisc({3000}));
    if (!aspi_present) {
      AspiSetup missing;
      missing.library = AspiLibrary::Missing;
      plugin_->bench.SetAspi(missing);
    }
    if (!plugin_->Start(settings)) return nullptr;
    // Copied into a local so that the lambda holds the record itself and does not reach through
    // the fixture's members from the dialog's thread.
    In_Module* record = plugin_->plugin.record;
    // Config does not return while its dialog is open, so the session runs it while the test goes
    // on to drive the controls.
    dialog_ = std::make_unique<DialogSession>([record] { record->Config(nullptr); });
    HWND config = dialog_->WaitForDialog(kCaption);
    // The pages are told apart by a control that each one holds: the priority slider for General,
    // the server address for CDDB.
    general_ = FindChildDialogWith(config, IDC_PRIORITY);
    cddb_ = FindChildDialogWith(config, IDC_CDDB_ADDRESS);
    // A page that was not found counts as a failed Open, so a test's one check for nullptr covers
    // the dialog and both handles.
    return general_ && cddb_ ? config : nullptr;
  }
  // Clicks OK or Cancel; true once Config has returned (it saves first).
  bool Close(HWND config, int button) {
    Click(config, button);
    return dialog_->WaitForClose();
  }
  // Resetting an empty pointer does nothing, so this may run before the first Open and again after
  // a test has closed its dialog.
  void End() {
    dialog_.reset();
    plugin_.reset();
  }

  std::unique_ptr<PluginSession> plugin_;
  std::unique_ptr<DialogSession> dialog_;
  HWND general_ = nullptr;
  HWND cddb_ = nullptr;
};

TEST_F(ConfigDialog, OpensOnTheGeneralPageAndWithoutAChangeWritesNoFile) {
  // Both ways out are tried, since OK on an untouched dialog must leave as little behind as
  // Cancel.
  for (int button : {IDOK, IDCANCEL}) {
    HWND config = Open({});
    ASSERT_NE(config, nullptr) << button;
    EXPECT_TRUE(IsWindowVisible(general_));
    EXPECT_FALSE(IsWindowVisible(cddb_));
    EXPECT_EQ(GetParent(general_), config) << "pages are children of the dialog, not of the tabs";
    EXPECT_EQ(TrackbarPosition(general_, IDC_PRIORITY), 1);
    EXPECT_EQ(ListItems(general_, IDC_DRIVE_LIST), std::vector<std::string>{"D:\\ [ASPI] VANTREL VIRTUAL CDROM"});
    EXPECT_EQ(ListSelection(general_, IDC_DRIVE_LIST), LB_ERR);
    EXPECT_TRUE(IsChecked(general_, IDC_DEEMPHASIS)) << "on by default";
    EXPECT_EQ(ControlText(general_, IDC_DEEMPHASIS), "De-emphasise pre-emphasised tracks");
    if (button == IDOK) {
      EXPECT_FALSE(SaveBuildScreenshot(config, "config_general").empty());
    }

    ASSERT_TRUE(Close(config, button)) << button;
    EXPECT_FALSE(SettingsFileExists()) << button;
    // Quit is a second occasion to save, so it is made to happen here and the file is looked for
    // again.
    plugin_->Quit();
    EXPECT_FALSE(SettingsFileExists()) << "nothing to save at Quit either, " << button;
  }
}

TEST_F(ConfigDialog, StoredPriorityOutsideTheSliderShowsTheDefault) {
  struct Case {
    const char* stored;
    int shown;
  } cases[] = {{"15", 1}, {"-3", 1}, {"2", 2}};
  for (const Case& c : cases) {
    HWND config = Open({{"Priority", c.stored}});
    ASSERT_NE(config, nullptr) << c.stored;
    EXPECT_EQ(TrackbarPosition(general_, IDC_PRIORITY), c.shown) << c.stored;
    EXPECT_FALSE(SaveBuildScreenshot(config, std::string("config_priority_") + c.stored).empty());
    ASSERT_TRUE(Close(config, IDOK));
    EXPECT_EQ(Setting("Priority"), c.stored) << "nothing changed: nothing written";
  }
}

// One click flips the box, so a stored "1" becomes "0" with OK. The Cancel case flips "0" to on in
// the dialog and still expects "0" in the file.
TEST_F(ConfigDialog, TheDeEmphasisBoxShowsTheSettingAndOnlyOkStoresItsClick) {
  struct Case {
    const char* stored;
    int button;
    const char* saved;  // in the file once Config has returned
  } cases[] = {{"1", IDOK, "0"}, {"0", IDOK, "1"}, {"0", IDCANCEL, "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + (c.button == IDOK ? ", OK" : ", Cancel"));
    HWND config = Open({{"DeEmphasis", c.stored}});
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(IsChecked(general_, IDC_DEEMPHASIS), c.stored[0] == '1');
    Click(general_, IDC_DEEMPHASIS);
    ASSERT_TRUE(Close(config, c.button));
    EXPECT_EQ(Setting("DeEmphasis"), c.saved);
  }
}

// Two dialogs with separate decisions: OK in the nested read options saves at once, while the
// slider belongs to the outer dialog and waits for its OK.
TEST_F(ConfigDialog, DriveOptionsChangedThenCancelStayButTheSliderMoveIsDropped) {
  HWND config = Open({});
  ASSERT_NE(config, nullptr);

  // Configure without a selected line does nothing.
  ClickLater(general_, IDC_CONFIGURE_DRIVE);
  // Nothing is expected to appear, so the wait is cut to 500 ms; it has to run out in full for the
  // test to pass.
  EXPECT_EQ(dialog_->WaitForDialog("Drive D:\\ read options", 500), nullptr);

  // The double click opens a nested dialog that holds its handler until it closes, so the test
  // must not wait for the click to be finished.
  DoubleClickListItemLater(general_, IDC_DRIVE_LIST, 0);
  HWND options = dialog_->WaitForDialog("Drive D:\\ read options");
  ASSERT_NE(options, nullptr);
  ChooseComboItem(options, IDC_INTERFACE, 1);  // "SPTI"
  Click(options, IDOK);
  ASSERT_EQ(dialog_->WaitForDialog(kCaption), config);
  // The refill comes after the nested dialog has closed, so the list is polled; a single look
  // could still find the ASPI line.
  EXPECT_TRUE(WaitUntil([&] { return ListItems(general_, IDC_DRIVE_LIST) == std::vector<std::string>{"D:\\ [SPTI]"}; }));
  EXPECT_EQ(ListSelection(general_, IDC_DRIVE_LIST), LB_ERR) << "the list is refilled";

  MoveTrackbar(general_, IDC_PRIORITY, 2);
  EXPECT_FALSE(SaveBuildScreenshot(config, "config_drive_changed").empty());
  ASSERT_TRUE(Close(config, IDCANCEL));
  EXPECT_EQ(Setting("InterfaceOfD:\\"), "1") << "saved although the dialog was cancelled";
  // The file began without this key, so "1" rather than the missing marker shows that the earlier
  // save wrote the priority too, with the value from before the slider moved to 2.
  EXPECT_EQ(Setting("Priority"), "1");
}

TEST_F(ConfigDialog, DriveLinesForHandEditedValuesOutsideTheTables) {
  struct Case {
    const char* interface_value;
    bool aspi_present;
    const char* line;
  } cases[] = {
      {"0", false, "D:\\ [ASPI] ?"},  // "ASPI" without any ASPI device
      {"7", true, "D:\\ [SPTI]"},  // an interface the dialog does not offer loads as SPTI
  };
  for (const Case& c : cases) {
    HWND config = Open({{"InterfaceOfD:\\", c.interface_value}}, c.aspi_present);
    ASSERT_NE(config, nullptr) << c.line;
    EXPECT_EQ(ListItems(general_, IDC_DRIVE_LIST), std::vector<std::string>{c.line});
    EXPECT_FALSE(SaveBuildScreenshot(config, std::string("config_drive_interface_") + c.interface_value).empty());

    // The Configure button opens the selected drive's options as well.
    SelectListItem(general_, IDC_DRIVE_LIST, 0);
    // Configure acts on the selected line, hence the selection just before; without one the button
    // opens nothing.
    ClickLater(general_, IDC_CONFIGURE_DRIVE);
    HWND options = dialog_->WaitForDialog("Drive D:\\ read options");
    ASSERT_NE(options, nullptr) << c.line;
    Click(options, IDCANCEL);
    ASSERT_EQ(dialog_->WaitForDialog(kCaption), config);
    // The line reads the same before and after Cancel, so its text cannot show that the refill has
    // happened. The lost selection can, and the list is compared after that.
    EXPECT_TRUE(WaitUntil([&] { return ListSelection(general_, IDC_DRIVE_LIST) == LB_ERR; }));
    EXPECT_EQ(ListItems(general_, IDC_DRIVE_LIST), std::vector<std::string>{c.line});
    ASSERT_TRUE(Close(config, IDCANCEL));
  }
}

// The height the text of a static control needs at the control's width and font.
int NeededHeight(HWND control) {
  RECT box{};
  GetClientRect(control, &box);
  // A fresh device context carries the system font, so the control's own font is selected before
  // measuring and the old one put back before the release.
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
  std::string text = WindowText(control);
  // DT_CALCRECT draws nothing: it keeps the width for wrapped text and moves the bottom edge to
  // where the last line ends. Three lines of 13 pixels would give a height of 39. DT_NOPREFIX
  // counts an ampersand as a character.
  DrawTextA(dc, text.c_str(), -1, &box, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return box.bottom - box.top;
}

// Returning TRUE keeps the enumeration going; FALSE would end it at the first child. The list may
// be a caller's local, as EnumChildWindows returns after the last call.
BOOL CALLBACK CollectChild(HWND child, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
  return TRUE;
}

TEST_F(ConfigDialog, EachNetworkSourceSaysWhatItSendsWhere) {
  HWND config = Open({});
  ASSERT_NE(config, nullptr);
  // The page has to be in front, because the visibility check below fails for controls on a hidden
  // page.
  SelectTab(config, IDC_CONFIG_TABS, 1);
  const std::string cddb = ControlText(cddb_, IDC_CDDB_SENDS);
  const std::string musicbrainz = ControlText(cddb_, IDC_MUSICBRAINZ_SENDS);
  for (const char* sent : {"id", "TOC", "user name", "computer name"})
    EXPECT_NE(cddb.find(sent), std::string::npos) << sent << " in " << cddb;
  EXPECT_NE(musicbrainz.find("id and TOC"), std::string::npos) << musicbrainz;
  EXPECT_EQ(musicbrainz.find("user name"), std::string::npos) << musicbrainz;
  const std::string covers = ControlText(cddb_, IDC_COVER_ART_SENDS);
  EXPECT_NE(covers.find("release id"), std::string::npos) << covers;
  EXPECT_NE(covers.find("nothing about you"), std::string::npos) << covers;
  // The user's address, and where it goes.
  EXPECT_EQ(ControlText(cddb_, IDC_CONTACT_EMAIL), "") << "empty by default";
  const std::string contact = ControlText(cddb_, IDC_CONTACT_SENDS);
  for (const char* where : {"CDDB server", "hello", "MusicBrainz"})
    EXPECT_NE(contact.find(where), std::string::npos) << where << " in " << contact;

  // Each line is seen whole: inside the page and the tab, clear of the other controls.
  std::vector<HWND> children;
  EnumChildWindows(cddb_, CollectChild, reinterpret_cast<LPARAM>(&children));
  // Window rectangles are in screen coordinates, so boxes of windows with different parents can be
  // compared directly.
  RECT page{}, tabs{};
  GetWindowRect(cddb_, &page);
  GetWindowRect(GetDlgItem(config, IDC_CONFIG_TABS), &tabs);
  for (int id : {IDC_CDDB_SENDS, IDC_MUSICBRAINZ_SENDS, IDC_COVER_ART_SENDS, IDC_CONTACT_SENDS}) {
    HWND line = GetDlgItem(cddb_, id);
    ASSERT_TRUE(IsWindowVisible(line)) << id;
    RECT box{}, inside{};
    GetWindowRect(line, &box);
    // The overlap equals the line's box just when the box lies wholly inside. A box from 10 to 110
    // on a page from 0 to 100 overlaps in 10 to 100, which differs, so it fails.
    EXPECT_TRUE(IntersectRect(&inside, &box, &page) && EqualRect(&inside, &box)) << id << " leaves the page";
    EXPECT_LE(page.bottom, tabs.bottom) << "the page runs past the tab";
    RECT client{};
    GetClientRect(line, &client);
    // A client rectangle starts at 0, so its bottom is the height the control has.
    EXPECT_LE(NeededHeight(line), client.bottom) << id << " is cut: " << WindowText(line);
    for (HWND other : children) {
      RECT other_box{}, overlap{};
      GetWindowRect(other, &other_box);
      // A group box surrounds the controls in it, so overlapping its frame is no collision.
      bool is_group_frame = (GetWindowLongA(other, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
      if (other == line || is_group_frame) continue;
      // Right and bottom edges are exclusive, so two controls that merely touch do not overlap.
      EXPECT_FALSE(IntersectRect(&overlap, &box, &other_box)) << id << " covers " << GetDlgCtrlID(other);
    }
  }
  EXPECT_FALSE(SaveBuildScreenshot(config, "config_cddb_sends").empty());
  ASSERT_TRUE(Close(config, IDCANCEL));
}

TEST_F(ConfigDialog, CddbPageRoundTripIncludesHiddenAndDisabledControls) {
  // The stored values differ from what an empty file would show, so a control that ignored its
  // setting would be noticed.
  HWND config = Open({{"UseCDDB", "1"},
                      {"Protocol", "1"},
                      {"UseProxy", "1"},
                      {"CDDBAddress", "cddb.vantrel.test"},
                      {"ProxyAddress", "proxy.vantrel.test:3128"},
                      {"TitleFormat", "%3: %2"},
                      {"UseMusicBrainz", "1"},
                      {"UseCoverArt", "0"},
                      {"ContactEmail", "jane@vantrel.test"}});
  ASSERT_NE(config, nullptr);
  SelectTab(config, IDC_CONFIG_TABS, 1);
  EXPECT_TRUE(IsWindowVisible(cddb_));
  EXPECT_FALSE(IsWindowVisible(general_));
  EXPECT_TRUE(IsChecked(cddb_, IDC_USE_CDDB));
  EXPECT_FALSE(IsChecked(cddb_, IDC_USE_LOCAL_CDDB));
  EXPECT_TRUE(IsChecked(cddb_, IDC_PROTOCOL_HTTP));
  EXPECT_FALSE(IsChecked(cddb_, IDC_PROTOCOL_NATIVE));
  EXPECT_TRUE(IsChecked(cddb_, IDC_USE_PROXY));
  EXPECT_TRUE(IsControlEnabled(cddb_, IDC_PROXY_ADDRESS));
  EXPECT_EQ(ControlText(cddb_, IDC_CDDB_ADDRESS), "cddb.vantrel.test");
  EXPECT_EQ(ControlText(cddb_, IDC_PROXY_ADDRESS), "proxy.vantrel.test:3128");
  EXPECT_EQ(ControlText(cddb_, IDC_TITLE_FORMAT), "%3: %2");
  EXPECT_TRUE(IsChecked(cddb_, IDC_USE_MUSICBRAINZ));
  EXPECT_EQ(ControlText(cddb_, IDC_MUSICBRAINZ_ADDRESS), "https://musicbrainz.org");
  EXPECT_FALSE(IsChecked(cddb_, IDC_USE_COVER_ART));
  EXPECT_EQ(ControlText(cddb_, IDC_CONTACT_EMAIL), "jane@vantrel.test");
  // Not among the stored settings above, so this is the default, off.
  EXPECT_FALSE(IsChecked(cddb_, IDC_USE_ACCURATERIP));
  EXPECT_FALSE(SaveBuildScreenshot(config, "config_cddb_http_proxy").empty());

  // MusicBrainz goes through the proxy too, so native CDDB alone does not
  // take the proxy out of reach.
  Click(cddb_, IDC_PROTOCOL_NATIVE);
  EXPECT_FALSE(IsChecked(cddb_, IDC_PROTOCOL_HTTP));
  EXPECT_TRUE(IsControlEnabled(cddb_, IDC_USE_PROXY));

  // Typed while the page is hidden behind the General tab.
  SelectTab(config, IDC_CONFIG_TABS, 0);
  EXPECT_FALSE(IsWindowVisible(cddb_));
  // Text entered in controls that are out of sight must still reach the file at OK, so three edits
  // are changed here and checked at the end.
  TypeText(cddb_, IDC_CDDB_ADDRESS, "127.0.0.1:8880");
  TypeText(cddb_, IDC_MUSICBRAINZ_ADDRESS, "http://127.0.0.1:8123");
  TypeText(cddb_, IDC_CONTACT_EMAIL, "listener@vantrel.test");

  // Without MusicBrainz the proxy and the address are out of reach, but
  // their settings are still stored.
  SelectTab(config, IDC_CONFIG_TABS, 1);
  Click(cddb_, IDC_USE_MUSICBRAINZ);
  Click(cddb_, IDC_USE_COVER_ART);
  EXPECT_FALSE(IsControlEnabled(cddb_, IDC_MUSICBRAINZ_ADDRESS));
  // CDDB is still on but native, and MusicBrainz is now off. Cover art was just switched on, which
  // by itself does not bring the proxy back.
  EXPECT_FALSE(IsControlEnabled(cddb_, IDC_USE_PROXY));
  EXPECT_FALSE(IsControlEnabled(cddb_, IDC_PROXY_ADDRESS));
  // AccurateRip's requests take the proxy too.
  Click(cddb_, IDC_USE_ACCURATERIP);
  EXPECT_TRUE(IsControlEnabled(cddb_, IDC_USE_PROXY));

  ASSERT_TRUE(Close(config, IDOK));
  EXPECT_EQ(Setting("UseCDDB"), "1");
  EXPECT_EQ(Setting("UseLocalCDDB"), "0");
  // "0" is the native protocol clicked above; the file began with "1", HTTP.
  EXPECT_EQ(Setting("Protocol"), "0");
  EXPECT_EQ(Setting("UseProxy"), "1");
  EXPECT_EQ(Setting("CDDBAddress"), "127.0.0.1:8880");
  EXPECT_EQ(Setting("ProxyAddress"), "proxy.vantrel.test:3128");
  EXPECT_EQ(Setting("TitleFormat"), "%3: %2");
  EXPECT_EQ(Setting("UseCDText"), "1");  // on by default
  EXPECT_EQ(Setting("UseMusicBrainz"), "0");
  // The edit was hidden when typed into and disabled at OK, and its text is stored all the same.
  EXPECT_EQ(Setting("MusicBrainzAddress"), "http://127.0.0.1:8123");
  EXPECT_EQ(Setting("UseCoverArt"), "1");
  EXPECT_EQ(Setting("ContactEmail"), "listener@vantrel.test");
  EXPECT_EQ(Setting("UseAccurateRip"), "1");
}

TEST_F(ConfigDialog, CddbPageControlsFollowItsSwitchesAsTheyAreClicked) {
  const int edits_and_switches[] = {IDC_USE_PROXY,       IDC_CDDB_ADDRESS,  IDC_PROXY_ADDRESS,
                                    IDC_PROTOCOL_NATIVE, IDC_PROTOCOL_HTTP, IDC_TITLE_FORMAT,
                                    IDC_MUSICBRAINZ_ADDRESS};
  // The steps build on one another: a click toggles a switch and leaves the others as they were.
  // "MusicBrainz on" therefore enables the proxy address at once, because the proxy was ticked
  // three steps earlier and stayed ticked while disabled.
  struct Step {
    const char* what;
    int click;  // 0: none, the page as it opens
    std::vector<bool> enabled;  // in the order of edits_and_switches
  } steps[] = {
      {"every source off", 0, {false, false, false, false, false, false, false}},
      {"Internet on, native", IDC_USE_CDDB, {false, true, false, true, true, true, false}},
      {"HTTP", IDC_PROTOCOL_HTTP, {true, true, false, true, true, true, false}},
      {"proxy on", IDC_USE_PROXY, {true, true, true, true, true, true, false}},
      {"Internet off", IDC_USE_CDDB, {false, false, false, false, false, false, false}},
      {"MusicBrainz on", IDC_USE_MUSICBRAINZ, {true, false, true, false, false, true, true}},
      {"MusicBrainz off", IDC_USE_MUSICBRAINZ, {false, false, false, false, false, false, false}},
      {"local on", IDC_USE_LOCAL_CDDB, {false, false, false, false, false, true, false}},
      {"local off", IDC_USE_LOCAL_CDDB, {false, false, false, false, false, false, false}},
      {"CD-Text on", IDC_USE_CD_TEXT, {false, false, false, false, false, true, false}},
  };
  // CD-Text is on by default and would keep the title format enabled, so it is stored as off to
  // begin with no source at all.
  HWND config = Open({{"UseCDText", "0"}});
  ASSERT_NE(config, nullptr);
  SelectTab(config, IDC_CONFIG_TABS, 1);
  for (const Step& step : steps) {
    if (step.click) Click(cddb_, step.click);
    for (size_t i = 0; i < step.enabled.size(); ++i)
      EXPECT_EQ(IsControlEnabled(cddb_, edits_and_switches[i]), step.enabled[i])
          << step.what << ", control " << edits_and_switches[i];
  }
  EXPECT_FALSE(SaveBuildScreenshot(config, "config_cddb_local_only").empty());
  ASSERT_TRUE(Close(config, IDOK));
  EXPECT_EQ(Setting("UseCDDB"), "0");
  EXPECT_EQ(Setting("UseLocalCDDB"), "0");
  EXPECT_EQ(Setting("UseCDText"), "1");
  // HTTP and the proxy were chosen while CDDB was on; their controls are disabled by now, but the
  // choices are saved.
  EXPECT_EQ(Setting("Protocol"), "1");
  EXPECT_EQ(Setting("UseProxy"), "1");
}

// Titles asked before and after the user's OK with another template: the
// next title is made with the new one, however warm the first left it.
TEST_F(ConfigDialog, TheNextTitleTakesATemplateChangedOnThePage) {
  constexpr uint32_t kSerial = 0x1A2B3C4D;  // the disc Open puts in the drive
  // Track names are keyed from 0, so "0" names Track01. The default template makes "Band - One" of
  // this record.
  WriteLocalRecord(kSerial, {{"Artist", "Band"}, {"Title", "Album"}, {"NumTracks", "1"}, {"0", "One"}});
  HWND config = Open({{"UseLocalCDDB", "1"}});
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(plugin_->Title("D:\\Track01.cda"), "Band - One");
  // Asked again so that the title has been answered more than once before the template changes; a
  // kept result would show up below.
  EXPECT_EQ(plugin_->Title("D:\\Track01.cda"), "Band - One");
  SelectTab(config, IDC_CONFIG_TABS, 1);
  TypeText(cddb_, IDC_TITLE_FORMAT, "%3: %2");
  ASSERT_TRUE(Close(config, IDOK));
  // In "%3: %2" the album stands for %3 and the track's title for %2, which gives "Album: One". No
  // restart lies between the OK and this call.
  EXPECT_EQ(plugin_->Title("D:\\Track01.cda"), "Album: One");
  ForgetLocalRecord(kSerial);
}

}  // namespace

int main(int argc, char** argv) {
  KeepScreenshotsInBuildTree();
  int code;
  // False means that this process is not the one to run the tests, and code then holds what it has
  // to return.
  if (!RunFromScratchCopy(code)) return code;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
