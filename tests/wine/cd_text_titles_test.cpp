// Names from the disc's CD-Text, as a player gets them from the shipped
// plug-in with no server anywhere: at once, on every interface, kept in
// cdplayer.ini when the local database is on, and silently absent for discs
// without CD-Text or with packs that fail their CRC.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cd_text_packs.h"
#include "disc_model.h"
#include "win32/file_info_client.h"
#include "win32/local_disc_db.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy_tests.h"

namespace {

constexpr uint32_t kSerial = 0xC0D7E301;

// A compilation: track 2 is by a guest.
DiscModel CompilationDisc() {
  DiscModel disc = MakeAudioDisc({1500, 1500, 1500}, kSerial);
  CdTextBlockNames names;
  names.titles = {"Summer Mix", "First Song", "Second Song", "Third Song"};
  names.performers = {"The Band", "The Band", "A Guest", "The Band"};
  disc.cd_text = BuildCdTextPacks({names});
  return disc;
}

DiscModel PerformersOnlyDisc() {
  DiscModel disc = MakeAudioDisc({1500, 1500, 1500}, kSerial);
  CdTextBlockNames names;
  names.performers = {"The Band", "The Band", "A Guest", "The Band"};
  disc.cd_text = BuildCdTextPacks({names});
  return disc;
}

class CdTextTitles : public ::testing::Test {
 protected:
  void TearDown() override {
    if (session_) {
      EXPECT_TRUE(session_->host == nullptr || session_->host->Violations().empty());
      EXPECT_TRUE(session_->bench.MessageBoxes().empty()) << "this source shows nothing";
    }
    session_.reset();
    ForgetLocalRecord(kSerial);
  }
  PluginSession& NewSession(const DiscModel& disc) {
    session_.reset();
    session_ = std::make_unique<PluginSession>();
    session_->drive.InsertDisc(disc);
    return *session_;
  }
  static uint32_t CdTextRequests(const VirtualDrive& drive) {
    RequestCounts counts = drive.Counts();
    return counts.read_cd_text + counts.cd_text_ioctl;
  }
  uint32_t CdTextRequests() const { return CdTextRequests(session_->drive); }
  VirtualDrive drive_e_;  // declared before the session, which it outlives
  std::unique_ptr<PluginSession> session_;
};

// Default settings: no server, no local database; the names are there at
// the first call, with no lookup thread and so no title refresh.
TEST_F(CdTextTitles, DefaultSettingsNameTheDiscOnEveryInterface) {
  for (const char* interface_value : {"0", "1", "2"}) {
    SCOPED_TRACE(std::string("interface ") + interface_value);
    PluginSession& session = NewSession(CompilationDisc());
    ASSERT_TRUE(session.Start({{"InterfaceOfD:\\", interface_value}}));
    EXPECT_EQ(session.Title("D:\\Track01.cda"), "The Band - First Song");
    EXPECT_EQ(session.Title("D:\\Track02.cda"), "A Guest - Second Song");
    EXPECT_EQ(session.Title("D:\\Track03.cda"), "The Band - Third Song");
    EXPECT_EQ(session.Title("D:\\Track04.cda"), "File not found");
    EXPECT_EQ(CdTextRequests(), 2u) << "the header, then the packs, once per disc";
    Sleep(100);
    EXPECT_EQ(session.TitleUpdates(), 0u);
  }
}

TEST_F(CdTextTitles, TheTemplateAppliesAndTheLocalDatabaseKeepsThem) {
  PluginSession& session = NewSession(CompilationDisc());
  ASSERT_TRUE(session.Start({{"UseLocalCDDB", "1"}, {"TitleFormat", "%3: %1 / %2"}}));
  EXPECT_EQ(session.Title("D:\\Track02.cda"), "Summer Mix: A Guest / Second Song");
  EXPECT_EQ(LocalRecord(kSerial), (std::vector<std::string>{"Artist=The Band", "Title=Summer Mix", "NumTracks=3",
                                                             "0=First Song", "1=A Guest / Second Song",
                                                             "2=Third Song"}));

  // The next run finds the record and asks the drive for no CD-Text.
  PluginSession& next = NewSession(CompilationDisc());
  ASSERT_TRUE(next.Start({{"UseLocalCDDB", "1"}}));
  EXPECT_EQ(next.Title("D:\\Track01.cda"), "The Band - First Song");
  EXPECT_EQ(CdTextRequests(), 0u);
}

TEST_F(CdTextTitles, NoNamesFromThisSourceWithoutGoodCdText) {
  DiscModel damaged = CompilationDisc();
  for (size_t pack = 0; pack * 18 < damaged.cd_text.size(); ++pack) damaged.cd_text[pack * 18 + 17] ^= 0xFF;
  struct Case {
    const char* what;
    DiscModel disc;
    SettingsList settings;
    uint32_t requests;
  } cases[] = {
      {"no CD-Text: the drive refuses", MakeAudioDisc({1500, 1500, 1500}, kSerial), {}, 1},
      {"every pack fails its CRC", damaged, {}, 2},
      {"CD-Text switched off", CompilationDisc(), {{"UseCDText", "0"}}, 0},
      {"no track title, only performers", PerformersOnlyDisc(), {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginSession& session = NewSession(c.disc);
    ASSERT_TRUE(session.Start(c.settings));
    EXPECT_EQ(session.Title("D:\\Track02.cda"), "CD Track 2");
    EXPECT_EQ(CdTextRequests(), c.requests);
  }
}

// Two callers meet the new disc at once (a library scan and the playlist):
// the CD-Text is read once, and the one that did not read it waits for its
// names rather than answering without.
TEST_F(CdTextTitles, TwoCallersAtOnceBothGetTheNamesOfOneRead) {
  PluginSession& session = NewSession(CompilationDisc());
  session.drive.AddFault(Fault::Delay(RequestKind::ReadCdText, 300).Repeating());
  ASSERT_TRUE(session.Start({{"InterfaceOfD:\\", "1"}}));
  std::optional<std::string> artist;
  std::thread scan([&] { artist = FileInfoClient(session.plugin.module).GetUtf8(L"D:\\Track02.cda", "artist"); });
  Sleep(50);  // the scan is reading the CD-Text by now
  EXPECT_EQ(session.Title("D:\\Track02.cda"), "A Guest - Second Song");
  scan.join();
  EXPECT_EQ(artist, std::optional<std::string>("A Guest"));
  EXPECT_EQ(CdTextRequests(), 2u) << "the header, then the packs, once";
}

// Titles asked of two drives in turn, and a disc taken out and put back:
// each disc keeps its names, read from its CD-Text once.
TEST_F(CdTextTitles, EachDiscKeepsItsNamesBesideAnother) {
  DiscModel other = MakeAudioDisc({900, 900}, kSerial + 1);
  CdTextBlockNames names;
  names.titles = {"Other Album", "Other One", "Other Two"};
  names.performers = {"Other Band", "Other Band", "Other Band"};
  other.cd_text = BuildCdTextPacks({names});
  PluginSession& session = NewSession(CompilationDisc());
  drive_e_.InsertDisc(other);
  session.bench.AddDrive('E', drive_e_, BenchDriveOptions{{1, 0, 0, 0}, true});
  ASSERT_TRUE(session.Start({{"InterfaceOfD:\\", "1"}, {"InterfaceOfE:\\", "1"}}));
  for (int turn = 0; turn < 3; ++turn) {
    EXPECT_EQ(session.Title("D:\\Track02.cda"), "A Guest - Second Song") << turn;
    EXPECT_EQ(session.Title("E:\\Track01.cda"), "Other Band - Other One") << turn;
  }
  EXPECT_EQ(CdTextRequests(), 2u) << "the header, then the packs, once per disc";
  EXPECT_EQ(CdTextRequests(drive_e_), 2u);

  session.drive.InsertDisc(other);  // the other disc in D as well, then the first back
  EXPECT_EQ(session.Title("D:\\Track01.cda"), "Other Band - Other One");
  session.drive.InsertDisc(CompilationDisc());
  EXPECT_EQ(session.Title("D:\\Track02.cda"), "A Guest - Second Song");
  EXPECT_EQ(CdTextRequests(), 2u) << "both discs named from what the store kept";
}

}  // namespace

int main(int argc, char** argv) { return RunTestsFromScratchCopy(argc, argv); }
