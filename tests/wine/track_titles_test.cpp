// Titles and lengths of playlist entries, as a player gets them from the
// shipped plug-in for discs in the bench's drive D. Names come from records
// put in cdplayer.ini, so no server is involved.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disc_model.h"
#include "win32/extended_read_client.h"
#include "win32/local_disc_db.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy_tests.h"

namespace {

constexpr uint32_t kSerial = 0x7E57A001;
constexpr uint32_t kOtherSerial = 0x7E57A002;
constexpr uint32_t kNoSerial = 0;  // a disc without a volume serial

SettingsList Sources(bool local, const char* title_format = nullptr) {
  SettingsList settings = {{"UseCDDB", "0"}, {"UseLocalCDDB", local ? "1" : "0"}};
  if (title_format) settings.push_back({"TitleFormat", title_format});
  return settings;
}

// Ten audio tracks; the first is 76 sectors long.
DiscModel TenTracks(uint32_t serial = kSerial) {
  return MakeAudioDisc({76, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500}, serial);
}

void WriteNames(uint32_t serial, const char* artist, const char* album, unsigned tracks) {
  std::vector<std::pair<std::string, std::string>> keys = {
      {"Artist", artist}, {"Title", album}, {"NumTracks", std::to_string(tracks)}};
  for (unsigned i = 0; i < tracks; ++i) keys.push_back({std::to_string(i), "T" + std::to_string(i + 1)});
  WriteLocalRecord(serial, keys);
}

class TrackTitles : public ::testing::Test {
 protected:
  void TearDown() override {
    if (session_) {
      EXPECT_TRUE(session_->host == nullptr || session_->host->Violations().empty());
    }
    session_.reset();
    ForgetLocalRecord(kSerial);
    ForgetLocalRecord(kOtherSerial);
    ForgetLocalRecord(kNoSerial);
  }
  PluginSession& NewSession() {
    session_.reset();
    session_ = std::make_unique<PluginSession>();
    return *session_;
  }
  // Both discs named in cdplayer.ini, the first in the drive, which raises
  // no unit attention so that TOC requests count exactly.
  static bool StartWithTwoNamedDiscs(PluginSession& session) {
    WriteNames(kSerial, "Artist", "Album", 10);
    WriteNames(kOtherSerial, "Other", "Other Album", 10);
    session.drive.SetRaisesUnitAttention(false);
    session.drive.InsertDisc(TenTracks());
    return session.Start(Sources(true));
  }
  static uint32_t TocReads(const PluginSession& session) {
    return session.drive.Counts().read_toc + session.drive.Counts().toc_ioctl;
  }
  std::unique_ptr<PluginSession> session_;
};

TEST_F(TrackTitles, PlainTitlesAndLengthsWithoutNames) {
  PluginSession& session = NewSession();
  session.drive.InsertDisc(TenTracks());
  ASSERT_TRUE(session.Start(Sources(false)));
  struct Case {
    const char* name;
    const char* title;
    int length_ms;
  };
  const Case cases[] = {
      {"D:\\Track.cda", "File not found", 0},
      {"D:\\Track01.cda", "CD Track 1", 1013},  // 76 sectors
      {"cda://D,2", "CD Track 2", 20000},
      {"D:\\Track10.cda", "CD Track 10", 20000},
      {"D:\\Track12.cda", "File not found", 0},
      {"D:\\Track300.cda", "File not found", 0},
      {"D:\\Track05.cda", "CD Track 5", 20000},
      {"E:\\Track05.cda", "CD Track 5", 0},  // no such drive
  };
  for (const Case& c : cases) {
    int length = -1;
    EXPECT_EQ(session.Title(c.name, &length), c.title) << c.name;
    EXPECT_EQ(length, c.length_ms) << c.name;
  }
}

// A disc whose track 1 starts 10 seconds in, its pregap holding audio or
// silence: only the first has a track 0, the hidden track.
TEST_F(TrackTitles, ADiscHidingATrackBeforeTrackOneHasATrackZero) {
  for (bool pregap_audio : {false, true}) {  // the names come last
    SCOPED_TRACE(pregap_audio ? "audio in the pregap" : "a silent pregap");
    PluginSession& session = NewSession();
    DiscModel disc = MakeAudioDisc({1500, 1500}, kSerial);
    for (DiscTrack& track : disc.tracks) track.start_lba += 750;
    disc.leadout_lba += 750;
    disc.pregap_audio = pregap_audio;
    session.drive.InsertDisc(disc);
    ASSERT_TRUE(session.Start(Sources(true, "%1 - %2")));
    int length = -1;
    EXPECT_EQ(session.Title("D:\\Track00.cda", &length), pregap_audio ? "Hidden track" : "File not found");
    EXPECT_EQ(length, pregap_audio ? 10000 : 0);
    EXPECT_EQ(session.Title("cda://D,0", &length), pregap_audio ? "Hidden track" : "File not found");
    EXPECT_EQ(session.Title("D:\\Track01.cda", &length), "CD Track 1");
    if (!pregap_audio) continue;
    // Named with the disc's names; the disc ids count from track 1 as before.
    WriteNames(kSerial, "Disc Band", "Disc Album", 2);
    PluginSession& named = NewSession();
    named.drive.InsertDisc(disc);
    ASSERT_TRUE(named.Start(Sources(true, "%1 - %2")));
    EXPECT_EQ(named.Title("D:\\Track00.cda", &length), "Disc Band - Hidden track");
    EXPECT_EQ(named.Title("D:\\Track01.cda", &length), "Disc Band - T1");
  }
}

TEST_F(TrackTitles, ADriveWithoutADisc) {
  PluginSession& session = NewSession();
  ASSERT_TRUE(session.Start(Sources(true)));
  int length = -1;
  EXPECT_EQ(session.Title("D:\\Track05.cda", &length), "CD Track 5");
  EXPECT_EQ(length, 0);
}

TEST_F(TrackTitles, ADataTrackHasItsLengthAndTheTemplateOnceNamed) {
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    WriteNames(kSerial, "Artist", "Album", 2);
    PluginSession& session = NewSession();
    session.drive.InsertDisc(MakeEnhancedDisc({1500}, 3000, kSerial));
    ASSERT_TRUE(session.Start(Sources(named)));
    int length = 0;
    EXPECT_EQ(session.Title("D:\\Track02.cda", &length), named ? "Artist - T2" : "CD Data Track");
    EXPECT_EQ(length, 40000);
  }
}

// A pressing that begins at track 2: its record counts the tracks on the disc,
// and key 0 is track 2's title.
TEST_F(TrackTitles, ADiscFromTrackTwoTakesItsRecordsKeysInTrackOrder) {
  WriteLocalRecord(kSerial, {{"Artist", "Artist"}, {"NumTracks", "3"}, {"0", "Two"}, {"1", "Three"}, {"2", "Four"}});
  PluginSession& session = NewSession();
  DiscModel disc = MakeAudioDisc({1500, 1500, 1500}, kSerial);
  disc.first_track = 2;
  session.drive.InsertDisc(disc);
  ASSERT_TRUE(session.Start(Sources(true)));
  EXPECT_EQ(session.Title("D:\\Track01.cda"), "File not found");
  EXPECT_EQ(session.Title("D:\\Track02.cda"), "Artist - Two");
  EXPECT_EQ(session.Title("D:\\Track04.cda"), "Artist - Four");
}

TEST_F(TrackTitles, TemplatesOverTheNames) {
  struct Case {
    const char* format;
    const char* name;
    const char* title;
  };
  const Case cases[] = {
      {"%1 - %2", "D:\\Track03.cda", "Artist - T3"},
      {"100%% %x%", "D:\\Track05.cda", "100% "},
      {"%9 %7 %8", "D:\\Track05.cda", "cda Track05 D:\\"},
      {"[%3] %2", "cda://D,10", "[Album] T10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    WriteNames(kSerial, "Artist", "Album", 10);
    PluginSession& session = NewSession();
    session.drive.InsertDisc(TenTracks());
    ASSERT_TRUE(session.Start(Sources(true, c.format)));
    EXPECT_EQ(session.Title(c.name), c.title);
  }
}

TEST_F(TrackTitles, WithBothSourcesOffTheTemplateIsNotUsed) {
  WriteNames(kSerial, "Artist", "Album", 10);
  PluginSession& session = NewSession();
  session.drive.InsertDisc(TenTracks());
  ASSERT_TRUE(session.Start(Sources(false, "%1")));
  EXPECT_EQ(session.Title("D:\\Track03.cda"), "CD Track 3");
}

TEST_F(TrackTitles, TheDiscIsDescribedOnceAndAgainWhenItChanges) {
  PluginSession& session = NewSession();
  ASSERT_TRUE(StartWithTwoNamedDiscs(session));
  EXPECT_EQ(session.Title("D:\\Track01.cda"), "Artist - T1");
  // The record is read once per disc: later entries of the same disc keep
  // the names even when the file no longer has them.
  ForgetLocalRecord(kSerial);
  EXPECT_EQ(session.Title("D:\\Track02.cda"), "Artist - T2");
  EXPECT_EQ(session.Title("D:\\Track10.cda"), "Artist - T10");
  EXPECT_EQ(TocReads(session), 1u);

  session.drive.InsertDisc(TenTracks(kOtherSerial));
  EXPECT_EQ(session.Title("D:\\Track02.cda"), "Other - T2");
}

// A ripper that opens a track before any title reads the disc's TOC once for
// both: the titles take the disc it read, a rip after them takes theirs, and
// a new disc met first by a rip is the one the titles name next.
TEST_F(TrackTitles, ExtendedReadsAndTitlesShareTheDrivesTocRead) {
  PluginSession& session = NewSession();
  ASSERT_TRUE(StartWithTwoNamedDiscs(session));
  ExtendedReadClient client(session.plugin.module);
  auto open_and_close = [&](const char* name) {
    intptr_t handle = client.open(name, nullptr, nullptr, nullptr, nullptr);
    if (handle) client.close(handle);
    return handle != 0;
  };

  ASSERT_TRUE(open_and_close("D:\\Track02.cda"));
  EXPECT_EQ(TocReads(session), 1u);
  EXPECT_EQ(session.Title("D:\\Track02.cda"), "Artist - T2");
  ASSERT_TRUE(open_and_close("D:\\Track03.cda"));
  EXPECT_EQ(TocReads(session), 1u) << "the title and the second rip took the disc the first rip read";

  session.drive.InsertDisc(TenTracks(kOtherSerial));
  ASSERT_TRUE(open_and_close("D:\\Track03.cda"));
  EXPECT_EQ(session.Title("D:\\Track03.cda"), "Other - T3");
  EXPECT_EQ(TocReads(session), 2u) << "one read of the new disc";
}

// Discs without a volume serial differ only in their TOC: one is looked up
// although the object has no serial either (fresh, or cleared by the disc
// before), and the next one does not keep the first one's names.
TEST_F(TrackTitles, DiscsWithoutASerialAreToldApartByTheirTOC) {
  WriteNames(kNoSerial, "Serial-less", "Album", 10);
  for (bool after_another_disc : {false, true}) {
    SCOPED_TRACE(after_another_disc ? "after a disc with a serial" : "first disc");
    PluginSession& session = NewSession();
    ASSERT_TRUE(session.Start(Sources(true)));
    if (after_another_disc) {
      session.drive.InsertDisc(TenTracks(kSerial));
      EXPECT_EQ(session.Title("D:\\Track02.cda"), "CD Track 2");
    }
    session.drive.InsertDisc(TenTracks(kNoSerial));
    EXPECT_EQ(session.Title("D:\\Track02.cda"), "Serial-less - T2");
    session.drive.InsertDisc(MakeAudioDisc({1500, 1500, 1500}, kNoSerial));
    EXPECT_EQ(session.Title("D:\\Track02.cda"), "CD Track 2") << "the record is one of ten tracks";
    session.drive.InsertDisc(TenTracks(kNoSerial));
    EXPECT_EQ(session.Title("D:\\Track03.cda"), "Serial-less - T3");
  }
}

TEST_F(TrackTitles, TheTitleFitsThePlayersBufferAndNullOutputsAreTolerated) {
  std::string artist(254, 'a');  // the longest value a record gives back
  WriteLocalRecord(kSerial, {{"Artist", artist}, {"NumTracks", "10"}});
  PluginSession& session = NewSession();
  session.drive.InsertDisc(TenTracks());
  ASSERT_TRUE(session.Start(Sources(true, "%1%1%1%1%1%1%1%1%1")));
  std::string title = session.Title("D:\\Track01.cda");
  EXPECT_EQ(title, std::string(2047, 'a'));
  EXPECT_TRUE(session.host->Violations().empty());

  In_Module& record = *session.plugin.record;
  int length = -1;
  record.GetFileInfo("D:\\Track01.cda", nullptr, &length);
  EXPECT_EQ(length, 1013);
  char buffer[2048] = {};
  record.GetFileInfo("D:\\Track01.cda", buffer, nullptr);
  EXPECT_EQ(std::string(buffer), title);
}

}  // namespace

int main(int argc, char** argv) { return RunTestsFromScratchCopy(argc, argv); }
