// The plug-in's album-art service as a Winamp 5-style host uses it: found
// through the host's service manager at Init and gone at Quit, asked whether
// a name is ours and for a track's cover, which the host frees with its own
// memory manager; a cover the host or the user gives wins. Hosts without a
// service manager see nothing of it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disc_model.h"
#include "host_api/album_art_api.h"
#include "metadata/cover_art/win32/cover_store.h"
#include "png_writer.h"
#include "win32/cover_art_test_server.h"
#include "win32/local_disc_db.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy.h"

namespace {

constexpr uint32_t kSerial = 0x3C000001;

std::string SmallPng() {
  std::vector<uint8_t> png = EncodePng(2, 2, std::vector<uint8_t>(12, 0x80));
  return std::string(png.begin(), png.end());
}

class AlbumArt : public ::testing::Test {
 protected:
  void SetUp() override { ForgetDiscCover(LocalSectionOf(kSerial)); }
  void TearDown() override {
    if (session_) {
      EXPECT_TRUE(session_->host->Violations().empty());
      session_->Unload();
    }
    ForgetDiscCover(LocalSectionOf(kSerial));
    ForgetLocalRecord(kSerial);
  }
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
  const std::vector<std::string> quit = {"memory manager found", "memory manager taken", "register aap",
                                         "deregister aap", "memory manager released"};
  const Case cases[] = {{ServiceMode::Full, init, quit}, {ServiceMode::AnswersOne, {}, {}}, {ServiceMode::None, {}, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    PluginSession& session = Start(c.mode);
    HostServices& services = session.host->Services();
    EXPECT_EQ(services.Events(), c.at_init);
    EXPECT_EQ(services.Registered(), c.at_init.empty() ? 0u : 1u);
    session.Quit();
    EXPECT_EQ(services.Events(), c.at_quit);
    EXPECT_EQ(services.Registered(), 0u);
    session.Unload();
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
  EXPECT_EQ(host.SetArt(L"D:\\Track02.cda", "<html>no image</html>", L"jpg"), kArtFailure);
  EXPECT_EQ(host.SetArt(L"D:\\Track02.cda", jpeg, L"png"), kArtFailure) << "not what it says it is";
  EXPECT_EQ(host.SetArt(L"D:\\Track02.cda", jpeg, L"jpg", L"back"), kArtReadOnly);
  EXPECT_EQ(host.SetArt(L"D:\\Track02.cda", jpeg, L"jpg"), kArtSuccess);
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
  EXPECT_EQ(ReadCoverRecord(LocalSectionOf(kSerial)).File, "disc-3C000001.png");

  EXPECT_EQ(host.DeleteArt(L"D:\\Track01.cda"), kArtSuccess);
  EXPECT_EQ(host.GetArt(L"D:\\Track01.cda").result, kArtFailure);
  EXPECT_TRUE(ReadCoverRecord(LocalSectionOf(kSerial)).ByUser) << "no fetched cover comes back";
  EXPECT_EQ(host.LiveBlocks(), 0u) << "the host freed all it was given";
}

}  // namespace

int main(int argc, char** argv) {
  int code;
  if (!RunFromScratchCopy(code)) return code;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
