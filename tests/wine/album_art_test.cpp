// The plug-in's album-art service as a Winamp 5-style host uses it: found
// through the host's service manager at Init and gone at Quit, asked whether
// a name is ours and for a track's cover, which the host frees with its own
// memory manager; a cover the host or the user gives wins. Hosts without a
// service manager see nothing of it. Then the covers themselves: fetched from
// the Cover Art Archive stand-in for a disc the MusicBrainz stand-in names,
// never while the host waits, kept for the next disc of the release, and
// nothing kept of what is no cover.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "disc_model.h"
#include "host_api/album_art_api.h"
#include "metadata/cover_art/win32/cover_store.h"
#include "metadata/win32/whole_file.h"
#include "png_writer.h"
#include "shared_data.h"
#include "win32/cover_art_test_server.h"
#include "win32/local_disc_db.h"
#include "win32/musicbrainz_test_server.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy.h"

namespace {

// Loads the plug-in in a bench session and checks its art provider from the host's side, with two
// fixtures. AlbumArt hands covers in through SetArt; FetchedCovers points the plug-in at two local
// servers that main starts before the first test and stops after the last. Asking for a title
// starts a lookup, and its cover is then observed through tag updates, the server's counts and
// GetArt. Covers outlive a session in a record per disc serial and, when fetched, in a file named
// after the release, so the fixtures delete both around each test.
constexpr uint32_t kSerial = 0x3C000001;

// Twelve bytes make 2 x 2 pixels of three bytes each. The image is returned as a std::string so
// that it compares directly with what GetArt hands back.
std::string SmallPng() {
  std::vector<uint8_t> png = EncodePng(2, 2, std::vector<uint8_t>(12, 0x80));
  return std::string(png.begin(), png.end());
}

// Every test here shares one serial, and its cover record survives the session. It is forgotten
// before the test as well as after, so that a run cut short cannot leave a cover behind for the
// next one.
class AlbumArt : public ::testing::Test {
 protected:
  void SetUp() override { ForgetDiscCover(LocalSectionOf(kSerial)); }
  void TearDown() override {
    // Null when the test has already reset the session itself, as the registration test does after
    // each case.
    if (session_) {
      EXPECT_TRUE(session_->host->Violations().empty());
      session_->Unload();
    }
    ForgetDiscCover(LocalSectionOf(kSerial));
    ForgetLocalRecord(kSerial);
  }
  // Replaces the fixture's session, so a reference from an earlier call must not be used
  // afterwards. The service mode is set before the session starts because the plug-in looks for
  // the service manager at Init.
  PluginSession& Start(ServiceMode services = ServiceMode::Full) {
    session_ = std::make_unique<PluginSession>();
    session_->host_options.services = services;
    session_->drive.InsertDisc(MakeAudioDisc({1500, 1875, 2250}, kSerial));
    EXPECT_TRUE(session_->Start({{"UseLocalCDDB", "1"}}));
    return *session_;
  }
  std::unique_ptr<PluginSession> session_;
};

TEST_F(AlbumArt, RegistersAtInitAndDeregistersAtQuitOnlyWithAServiceManager) {
  struct Case {
    ServiceMode mode;
    std::vector<std::string> at_init, at_quit;
  };
  const std::vector<std::string> init = {"memory manager found", "memory manager taken", "register aap"};
  // The event log grows over the whole session, so the list expected after Quit begins with the
  // three entries from Init.
  const std::vector<std::string> quit = {"memory manager found", "memory manager taken", "register aap",
                                         "deregister aap", "memory manager released"};
  const Case cases[] = {{ServiceMode::Full, init, quit}, {ServiceMode::AnswersOne, {}, {}}, {ServiceMode::None, {}, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    PluginSession& session = Start(c.mode);
    HostServices& services = session.host->Services();
    EXPECT_EQ(services.Events(), c.at_init);
    // An empty event list also marks the modes in which nothing may be registered: they expect 0
    // providers, Full expects 1.
    EXPECT_EQ(services.Registered(), c.at_init.empty() ? 0u : 1u);
    session.Quit();
    EXPECT_EQ(services.Events(), c.at_quit);
    EXPECT_EQ(services.Registered(), 0u);
    session.Unload();
    // Assigning a new session in Start would build it before the old one is destroyed. Resetting
    // here keeps two from existing at once.
    session_.reset();
  }
}

TEST_F(AlbumArt, AnswersForOurTracksAndServesTheCoverTheHostGave) {
  PluginSession& session = Start();
  HostServices& host = session.host->Services();
  EXPECT_EQ(host.ProviderType(), kArtProviderDatabase);
  EXPECT_TRUE(host.IsMine(L"D:\\Track01.cda"));
  EXPECT_TRUE(host.IsMine(L"cda://D,2"));
  EXPECT_FALSE(host.IsMine(L"D:\\music\\song.mp3"));
  EXPECT_EQ(host.GetArt(L"D:\\Track01.cda").result, kArtFailure) << "no cover yet";

  const std::string jpeg = CoverArtTestServer::Image();
  ASSERT_FALSE(jpeg.empty());
  // The refusals differ: bytes that are no image and a JPEG announced as png fail, while a back
  // cover is answered as read-only.
  EXPECT_EQ(host.SetArt(L"D:\\Track02.cda", "<html>no image</html>", L"jpg"), kArtFailure);
  EXPECT_EQ(host.SetArt(L"D:\\Track02.cda", jpeg, L"png"), kArtFailure) << "not what it says it is";
  EXPECT_EQ(host.SetArt(L"D:\\Track02.cda", jpeg, L"jpg", L"back"), kArtReadOnly);
  EXPECT_EQ(host.SetArt(L"D:\\Track02.cda", jpeg, L"jpg"), kArtSuccess);
  // The cover was set through track 2 and is asked for through the others. The small drive letter
  // and the type in capitals must make no difference.
  for (const wchar_t* track : {L"D:\\Track01.cda", L"D:\\Track03.cda", L"cda://d,1"}) {
    HostArt art = host.GetArt(track, L"COVER");
    EXPECT_EQ(art.result, kArtSuccess) << "every track of the disc";
    EXPECT_EQ(art.bytes, jpeg);
    EXPECT_EQ(art.mime, L"jpg");
  }
  EXPECT_EQ(host.GetArt(L"D:\\Track01.cda", L"back").result, kArtFailure);
  EXPECT_EQ(host.GetArt(L"E:\\Track01.cda").result, kArtFailure) << "no disc in E";

  const std::string png = SmallPng();
  EXPECT_EQ(host.SetArt(L"D:\\Track01.cda", png, nullptr), kArtSuccess) << "the bytes say what it is";
  HostArt art = host.GetArt(L"D:\\Track01.cda");
  EXPECT_EQ(art.bytes, png);
  EXPECT_EQ(art.mime, L"png");
  // The file name is the serial in hexadecimal plus the extension of the newest image, so
  // 0x3C000001 now leads to the png and no longer to the jpg set before.
  EXPECT_EQ(ReadCoverRecord(LocalSectionOf(kSerial)).File, "disc-3C000001.png");

  EXPECT_EQ(host.DeleteArt(L"D:\\Track01.cda"), kArtSuccess);
  EXPECT_EQ(host.GetArt(L"D:\\Track01.cda").result, kArtFailure);
  // The record outlives the deletion. ByUser with no cover behind it tells a deliberate removal
  // from a disc that never had one.
  EXPECT_TRUE(ReadCoverRecord(LocalSectionOf(kSerial)).ByUser) << "no fetched cover comes back";
  EXPECT_EQ(host.LiveBlocks(), 0u) << "the host freed all it was given";
}

// Shared by all tests of the process, so modes and counts carry over until a test's SetUp resets
// them.
MusicBrainzTestServer g_names;
CoverArtTestServer g_covers;

// The release the MusicBrainz stand-in names its three-track disc from.
constexpr char kRelease[] = "aff4a693-5970-4e2e-bd46-e2ee49c22de7";
constexpr DWORD kWaitMs = 20000;

// The layout is fixed and only the serial varies: to MusicBrainz these are the same disc, to the
// local records different ones. If the offsets were refused, an empty disc would come back instead
// of an exception.
DiscModel ReleaseDisc(uint32_t serial) {
  return MakeDiscFromOffsets({150, 20000, 40000}, 60000, serial).value_or(DiscModel{});
}

// The range is the 36 characters of the identifier, plain ASCII, so widening them one by one is
// enough. The name holds no serial, which is why two discs of the release share the file.
std::wstring ReleaseCoverPath() { return PluginDataFolder() + L"\\" + std::wstring(kRelease, kRelease + 36) + L".jpg"; }

class FetchedCovers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp at once, but TearDown still runs; it copes because there is no session
    // and no serial yet.
    if (SharedDataDir().empty()) GTEST_SKIP() << "shared data absent: the stand-in names no disc";
    DeleteFileW(ReleaseCoverPath().c_str());
    g_names.Control("clear");
    g_covers.Control("clear");
    // Clearing does not change the mode, so ordinary answers have to be restored separately after
    // a test that chose another.
    g_covers.Control("mode none");
  }
  void TearDown() override {
    // Comes first because it waits for the module to go: a lookup thread still running could write
    // the record or file again after the deletions.
    EndSession();
    for (uint32_t serial : serials_) {
      ForgetLocalRecord(serial);
      ForgetDiscCover(LocalSectionOf(serial));
    }
    DeleteFileW(ReleaseCoverPath().c_str());
  }
  // Ends the session before, so references to that one dangle. The serial is noted before the
  // start, which lets TearDown clean up even when starting fails.
  PluginSession& NewSession(uint32_t serial, const SettingsList& extra = {}) {
    EndSession();
    serials_.push_back(serial);
    session_ = std::make_unique<PluginSession>();
    session_->drive.InsertDisc(ReleaseDisc(serial));
    SettingsList settings = {{"UseMusicBrainz", "1"}, {"UseLocalCDDB", "1"},
                             {"MusicBrainzAddress", g_names.Address()}, {"CoverArtAddress", g_covers.Address()}};
    settings.insert(settings.end(), extra.begin(), extra.end());
    EXPECT_TRUE(session_->Start(settings));
    return *session_;
  }
  void EndSession() {
    if (!session_) return;
    EXPECT_TRUE(session_->host->Violations().empty());
    EXPECT_TRUE(session_->bench.MessageBoxes().empty()) << "cover failures are silent";
    EXPECT_EQ(session_->host->Services().LiveBlocks(), 0u);
    session_->Unload();
    session_.reset();
    EXPECT_TRUE(PluginSession::WaitForModuleGone(kWaitMs)) << "a lookup thread kept the module";
  }
  // The host's thread pumps, as a player's does, so that the plug-in's
  // "ask for the art again" arrives.
  bool WaitForTagUpdates(size_t count) {
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
    // 32 ms. The count asked for covers the whole session, not just what arrives during this call.
    for (DWORD start = GetTickCount(); GetTickCount() - start < kWaitMs;) {
      session_->host->PumpMessages();
      if (session_->host->TagUpdates().size() >= count) return true;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return false;
  }
  // Pumps for a while, for what should not come.
  void PumpFor(DWORD ms) {
    // No early exit, since only the full time can show that nothing came. Without pumping, an
    // unwanted update would sit in the queue unseen.
    for (DWORD start = GetTickCount(); GetTickCount() - start < ms;) {
      session_->host->PumpMessages();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
  }
  std::string CoverStats() { return g_covers.Control("stats"); }

  std::unique_ptr<PluginSession> session_;
  std::vector<uint32_t> serials_;
};

TEST_F(FetchedCovers, ArriveAfterTheNamesAndServeTheNextDiscOfTheReleaseAtOnce) {
  PluginSession& session = NewSession(0x3C000010);
  HostServices& host = session.host->Services();
  EXPECT_EQ(session.Title("D:\\Track01.cda"), "CD Track 1") << "the host's thread does not wait";
  EXPECT_EQ(host.GetArt(L"D:\\Track01.cda").result, kArtFailure) << "nor for the cover";
  ASSERT_TRUE(WaitForTagUpdates(3));
  EXPECT_EQ(session.host->TagUpdates(),
            (std::vector<std::wstring>{L"D:\\Track01.cda", L"D:\\Track02.cda", L"D:\\Track03.cda"}));
  EXPECT_GE(session.TitleUpdates(), 2u) << "names, then the cover";
  HostArt art = host.GetArt(L"D:\\Track02.cda");
  EXPECT_EQ(art.result, kArtSuccess);
  EXPECT_EQ(art.bytes, CoverArtTestServer::Image());
  EXPECT_EQ(art.mime, L"jpg");
  EXPECT_EQ(CoverStats(), "ok requests=1 images=1");
  EXPECT_EQ(ReadCoverRecord(LocalSectionOf(0x3C000010)).Release, kRelease) << "the disc's release is recorded";

  // The same disc again: named from cdplayer.ini, its cover there at once.
  PluginSession& again = NewSession(0x3C000010);
  // No waiting and no pumping before GetArt: the record left by the first session must be enough.
  // The references session and host died with that session.
  again.Title("D:\\Track01.cda");
  EXPECT_EQ(again.host->Services().GetArt(L"D:\\Track01.cda").bytes, CoverArtTestServer::Image());
  // Another pressing of the release: named by MusicBrainz, its cover from the folder.
  PluginSession& other = NewSession(0x3C000011);
  other.Title("D:\\Track01.cda");
  ASSERT_TRUE(WaitForTagUpdates(3));
  EXPECT_EQ(other.host->Services().GetArt(L"D:\\Track01.cda").bytes, CoverArtTestServer::Image());
  EXPECT_EQ(CoverStats(), "ok requests=1 images=1") << "no second request for the release";
}

TEST_F(FetchedCovers, WhatIsNoCoverIsNeitherKeptNorAnnounced) {
  const char* modes[] = {"missing", "oversize", "not-image", "500"};
  uint32_t serial = 0x3C000020;
  for (const char* mode : modes) {
    SCOPED_TRACE(mode);
    g_covers.Control(std::string("mode ") + mode);
    // Cleared in each round, so that the requests=1 awaited below belongs to this mode. The fresh
    // serial keeps a round from finding the names recorded by the one before.
    g_covers.Control("clear");
    PluginSession& session = NewSession(serial++);
    session.Title("D:\\Track01.cda");
    ASSERT_TRUE(session.WaitForTitleUpdates(1, kWaitMs)) << "the names come all the same";
    for (DWORD waited = 0; CoverStats().find("requests=1") == std::string::npos && waited < kWaitMs; waited += 20)
      Sleep(20);
    // The request is counted before its answer has been dealt with, so the plug-in gets time to
    // announce a cover wrongly.
    PumpFor(1500);
    EXPECT_TRUE(session.host->TagUpdates().empty());
    EXPECT_EQ(session.host->Services().GetArt(L"D:\\Track01.cda").result, kArtFailure);
    EXPECT_EQ(GetFileAttributesW(ReleaseCoverPath().c_str()), INVALID_FILE_ATTRIBUTES) << "nothing kept";
  }
}

TEST_F(FetchedCovers, NoneAreFetchedWhenSwitchedOffOrWhenTheUserChose) {
  PluginSession& off = NewSession(0x3C000030, {{"UseCoverArt", "0"}});
  off.Title("D:\\Track01.cda");
  ASSERT_TRUE(off.WaitForTitleUpdates(1, kWaitMs));
  PumpFor(1500);
  EXPECT_EQ(CoverStats(), "ok requests=0 images=0");

  // A cover the user gave before the names arrive stays.
  PluginSession& chosen = NewSession(0x3C000031);
  const std::string png = SmallPng();
  // Must come before the title is asked for, as that starts the lookup.
  ASSERT_EQ(chosen.host->Services().SetArt(L"D:\\Track01.cda", png, L"png"), kArtSuccess);
  chosen.Title("D:\\Track01.cda");
  ASSERT_TRUE(chosen.WaitForTitleUpdates(1, kWaitMs));
  PumpFor(1500);
  EXPECT_EQ(chosen.host->Services().GetArt(L"D:\\Track03.cda").bytes, png);
  // Nothing cleared the counts in between, so the zeros cover both sessions.
  EXPECT_EQ(CoverStats(), "ok requests=0 images=0");
}

TEST_F(FetchedCovers, UnloadWithAFetchInFlightLeavesNothingBehind) {
  g_covers.Control("mode slow");
  PluginSession& session = NewSession(0x3C000040);
  session.Title("D:\\Track01.cda");
  ASSERT_TRUE(session.WaitForTitleUpdates(1, kWaitMs));
  for (DWORD waited = 0; CoverStats().find("requests=1") == std::string::npos && waited < kWaitMs; waited += 20)
    Sleep(20);
  ASSERT_NE(CoverStats().find("requests=1"), std::string::npos) << "the fetch is under way";
  const DWORD start = GetTickCount();
  // The server still holds its answer back, so the module can only go in time if the fetch is
  // broken off.
  session.Unload();
  EXPECT_TRUE(PluginSession::WaitForModuleGone(5000)) << "the fetch ends with the module";
  EXPECT_LT(GetTickCount() - start, 5000u);
  g_covers.Control("release");
  // Gives the answer released just now time to arrive and be written, if anything were still
  // listening.
  Sleep(300);
  EXPECT_EQ(GetFileAttributesW(ReleaseCoverPath().c_str()), INVALID_FILE_ATTRIBUTES) << "nothing stored after Quit";
  EXPECT_TRUE(ReadCoverRecord(LocalSectionOf(0x3C000040)).File.empty());
  // Leaves TearDown no session, so that it does not unload a second time.
  session_.reset();
}

}  // namespace

int main(int argc, char** argv) {
  int code;
  // On false the outcome is already in code and no test runs in this process.
  if (!RunFromScratchCopy(code)) return code;
  ::testing::InitGoogleTest(&argc, argv);
  if (!g_names.Start() || !g_covers.Start()) {
    std::fprintf(stderr, "a stand-in server did not start\n");
    return 1;
  }
  int result = RUN_ALL_TESTS();
  g_covers.Stop();
  g_names.Stop();
  return result;
}
