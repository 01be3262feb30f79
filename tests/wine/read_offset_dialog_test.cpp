// Finding a drive's read offset from its read-options dialog, through the
// shipped DLL's configuration dialog as a user does it: the drive's names,
// its entry in AccurateRip's list, and the search on a disc the database
// knows, with the bench's drive returning its audio 667 samples late and the
// AccurateRip stand-in answering, failing or hanging. The search runs off the
// dialog's thread: the dialog answers while it runs, and Stop, Cancel and an
// unload end it without a hang.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "disc/accuraterip_checksum.h"
#include "disc_model.h"
#include "metadata/accuraterip/accuraterip_ids.h"
#include "metadata/accuraterip/drive_offsets.h"
#include "resources/resource.h"
#include "sector_pattern.h"
#include "win32/accuraterip_test_server.h"
#include "win32/build_screenshot.h"
#include "win32/dialog_driver.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy.h"

namespace {

constexpr DWORD kPatienceMs = 60000;
std::string g_app_data;  // this run's APPDATA
constexpr char kListed[] = "Read offset +667 from AccurateRip's list of drives, 21 submissions.";

bool WaitUntil(const std::function<bool()>& done) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < kPatienceMs; Sleep(20))
    if (done()) return true;
  return done();
}

// Three tracks of the bench's pattern, and the database's record of them.
struct KnownDisc {
  KnownDisc() : layout(MakeAudioDisc({600, 600, 600})) {
    TDiscTOC toc;
    BuildTocResponse(layout, true, 1, toc);
    AccurateRipIdsOf(toc, ids);
    for (const DiscTrack& track : layout.tracks) {
      uint8_t sector[2352];
      ExpectedSector(track.start_lba + kOffsetFindingSector, sector);
      pressing.Tracks.push_back({4, 0x1234, AccurateRipSumsOf(sector, sizeof sector, false, false).V1});
    }
  }
  DiscModel layout;
  TAccurateRipIds ids;
  TAccurateRipPressing pressing;
};

class ReadOffsetDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PrepareDialogHost());
    ASSERT_TRUE(server_.Start());
    ASSERT_TRUE(server_.Serve(disc_.ids, {disc_.pressing}));
    ASSERT_TRUE(server_.ServeDriveOffsets(
        DriveOffsetsBytes({{48, "OTHER - DRIVE", 9}, {667, "VANTREL - VIRTUAL CDROM", 21}})));
    session_ = std::make_unique<PluginSession>();
    session_->drive.InsertDisc(disc_.layout);
    session_->drive.SetReadOffset(667);
    ASSERT_TRUE(session_->Start({{"AccurateRipAddress", server_.Address()}, {"InterfaceOfD:\\", "1"}}));
  }
  void TearDown() override {
    server_.Control("release");
    dialog_.reset();
    session_.reset();
  }

  // The configuration dialog, then drive D's read options, once they show the drive's names.
  HWND OpenReadOptions() {
    In_Module* record = session_->plugin.record;
    dialog_ = std::make_unique<DialogSession>([record] { record->Config(nullptr); });
    config_ = dialog_->WaitForDialog("Vantrel Configuration");
    HWND general = config_ ? FindChildDialogWith(config_, IDC_PRIORITY) : nullptr;
    if (!general) return nullptr;
    DoubleClickListItemLater(general, IDC_DRIVE_LIST, 0);
    HWND options = dialog_->WaitForDialog("Drive D:\\ read options");
    if (!options) return nullptr;
    EXPECT_TRUE(WaitUntil([&] { return ControlText(options, IDC_DRIVE_IDENTITY) != "Drive: asking it what it is..."; }));
    return options;
  }
  // Clicks a finder button and waits for the search to end: the button says what it did again.
  static std::string Find(HWND options, int button) {
    const std::string idle = ControlText(options, button);
    Click(options, button);
    EXPECT_TRUE(WaitUntil([&] { return ControlText(options, button) == idle; })) << idle;
    return ControlText(options, IDC_OFFSET_STATUS);
  }

  AccurateRipTestServer server_;
  KnownDisc disc_;
  std::unique_ptr<PluginSession> session_;
  std::unique_ptr<DialogSession> dialog_;
  HWND config_ = nullptr;
};

TEST_F(ReadOffsetDialog, FindsTheOffsetFromTheListAndFromTheDiscAndOkKeepsIt) {
  HWND options = OpenReadOptions();
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(ControlText(options, IDC_DRIVE_IDENTITY), "Drive: VANTREL VIRTUAL CDROM 1.00");
  EXPECT_EQ(ControlText(options, IDC_READ_OFFSET), "0");

  EXPECT_EQ(Find(options, IDC_OFFSET_FROM_LIST), kListed);
  EXPECT_EQ(ControlText(options, IDC_READ_OFFSET), "667");

  TypeText(options, IDC_READ_OFFSET, "12");
  EXPECT_EQ(Find(options, IDC_OFFSET_FROM_DISC),
            "Read offset +667 found on the disc, confirmed by tracks 1, 2, 3 "
            "(searched -5000 to +5000 samples on 3 tracks).");
  EXPECT_EQ(ControlText(options, IDC_READ_OFFSET), "667");
  EXPECT_FALSE(SaveBuildScreenshot(options, "read_options_offset_found").empty());
  Click(options, IDOK);
  ASSERT_EQ(dialog_->WaitForDialog("Vantrel Configuration"), config_);
  Click(config_, IDOK);
  ASSERT_TRUE(dialog_->WaitForClose());
  char stored[16] = {};
  GetPrivateProfileStringA("Vantrel Input Plugin", "ReadOffsetOfD:\\", "", stored, sizeof stored,
                           SettingsFileOfThisProgram().c_str());
  EXPECT_STREQ(stored, "667");
}

TEST_F(ReadOffsetDialog, SaysWhyNoOffsetCameAndLeavesTheEditAsItWas) {
  DeleteFileA((g_app_data + "\\Vantrel\\DriveOffsets.bin").c_str());  // no copy kept from an earlier test
  HWND options = OpenReadOptions();
  ASSERT_NE(options, nullptr);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    int button;
    std::string said;
  };
  const std::string address = server_.Address();
  const Case cases[] = {
      {"an error and no copy kept", [&] { server_.Control("next 500"); }, IDC_OFFSET_FROM_LIST,
       "AccurateRip's list of drives cannot be had: " + address + " answered with status 500, and none kept."},
      {"not listed",
       [&] { server_.ServeDriveOffsets(DriveOffsetsBytes({{48, "OTHER - DRIVE", 9}})); }, IDC_OFFSET_FROM_LIST,
       "VANTREL - VIRTUAL CDROM is not in AccurateRip's list of drives."},
      {"a damaged list",
       [&] {
         std::vector<uint8_t> damaged = DriveOffsetsBytes({{667, "VANTREL - VIRTUAL CDROM", 21}});
         damaged.pop_back();
         server_.ServeDriveOffsets(damaged);
       },
       IDC_OFFSET_FROM_LIST, "AccurateRip's list of drives is damaged"},
      {"no answer, the copy kept from before",
       [&] {
         server_.ServeDriveOffsets(DriveOffsetsBytes({{667, "VANTREL - VIRTUAL CDROM", 21}}));
         EXPECT_EQ(Find(options, IDC_OFFSET_FROM_LIST), kListed);
         TypeText(options, IDC_READ_OFFSET, "5");
         server_.Control("next 500");
       },
       IDC_OFFSET_FROM_LIST,
       "Read offset +667 from AccurateRip's list of drives (the copy kept from before: no answer now), 21 "
       "submissions."},
      {"the database fails", [&] { server_.Control("next 500"); }, IDC_OFFSET_FROM_DISC,
       "The AccurateRip database gave no usable answer."},
      {"a disc the database does not know", [&] { server_.Control("forget " + AccurateRipRecordPath(disc_.ids)); },
       IDC_OFFSET_FROM_DISC, "AccurateRip does not know the disc: no offset to find."},
  };
  for (const Case& c : cases) {
    TypeText(options, IDC_READ_OFFSET, "5");
    c.arrange();
    const std::string said = Find(options, c.button);
    EXPECT_EQ(said.substr(0, c.said.size()), c.said) << c.what << ": " << said;
    const bool found = said.rfind("Read offset", 0) == 0;
    EXPECT_EQ(ControlText(options, IDC_READ_OFFSET), found ? "667" : "5") << c.what;
  }
  Click(options, IDCANCEL);
}

// The database stand-in hangs: the dialog answers meanwhile, Stop ends the
// search at once, Cancel closes the dialog mid-search, and once the plug-in is
// unloaded its module goes: no search thread is left holding it.
TEST_F(ReadOffsetDialog, AHangingSearchStopsOrClosesWithTheDialog) {
  HWND options = OpenReadOptions();
  ASSERT_NE(options, nullptr);
  server_.Control("mode hang");
  Click(options, IDC_OFFSET_FROM_DISC);
  EXPECT_TRUE(WaitUntil([&] { return ControlText(options, IDC_OFFSET_STATUS) == "Asking AccurateRip for the disc..."; }));
  EXPECT_EQ(ControlText(options, IDC_OFFSET_FROM_DISC), "Stop");
  EXPECT_FALSE(IsControlEnabled(options, IDC_OFFSET_FROM_LIST));
  EXPECT_FALSE(SaveBuildScreenshot(options, "read_options_searching").empty());
  Click(options, IDC_OFFSET_FROM_DISC);
  EXPECT_TRUE(WaitUntil([&] { return ControlText(options, IDC_OFFSET_STATUS) == "Stopped."; }));
  EXPECT_EQ(ControlText(options, IDC_OFFSET_FROM_DISC), "From the disc");
  EXPECT_EQ(ControlText(options, IDC_READ_OFFSET), "0");

  Click(options, IDC_OFFSET_FROM_LIST);
  EXPECT_TRUE(WaitUntil([&] { return ControlText(options, IDC_OFFSET_FROM_LIST) == "Stop"; }));
  Click(options, IDCANCEL);
  ASSERT_EQ(dialog_->WaitForDialog("Vantrel Configuration"), config_);
  Click(config_, IDCANCEL);
  ASSERT_TRUE(dialog_->WaitForClose());
  session_->Unload();
  EXPECT_TRUE(PluginSession::WaitForModuleGone(kPatienceMs));
}

}  // namespace

int main(int argc, char** argv) {
  KeepScreenshotsInBuildTree();
  int code;
  if (!RunFromScratchCopy(code)) return code;
  // The list of drives is kept in the user's application data: this run's own.
  g_app_data = ProgramDirectory() + "appdata";
  CreateDirectoryA(g_app_data.c_str(), nullptr);
  SetEnvironmentVariableA("APPDATA", g_app_data.c_str());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
