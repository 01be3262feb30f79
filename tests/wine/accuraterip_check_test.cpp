// AccurateRip through the shipped DLL: a ripper reads tracks whole through
// the extended read; with UseAccurateRip the plug-in asks the database
// stand-in once per disc, on a thread of its own, and the extended file info
// field "accuraterip" and the CD Info Box give each track's verdict.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "disc/accuraterip_checksum.h"
#include "metadata/accuraterip/accuraterip_ids.h"
#include "resources/resource.h"
#include "sector_pattern.h"
#include "win32/accuraterip_test_server.h"
#include "win32/dialog_driver.h"
#include "win32/extended_read_client.h"
#include "win32/file_info_client.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy_tests.h"

namespace {

constexpr DWORD kWaitMs = 60000;  // generous: the whole suite runs at once beside it
const std::vector<uint32_t> kTracks = {200, 150, 300};

std::wstring Track(int n) { return L"D:\\Track0" + std::to_wstring(n) + L".cda"; }

bool WaitUntil(const std::function<bool()>& condition, DWORD timeout_ms = kWaitMs) {
  for (DWORD waited = 0; !condition(); waited += 10) {
    if (waited >= timeout_ms) return false;
    Sleep(10);
  }
  return true;
}

// The database's record of the pattern disc: each track's v2 checksum, five
// rips each; track 2's checksum is another pressing's when wrong_track_2.
TAccurateRipPressing PressingOf(const DiscModel& disc, bool wrong_track_2) {
  const std::vector<uint8_t> audio = ExpectedSectors(disc.leadout_lba);
  TAccurateRipPressing pressing;
  for (unsigned t = 1; t <= disc.TrackCount(); ++t) {
    const uint8_t* start = audio.data() + size_t{disc.tracks[t - 1].start_lba} * 2352;
    TAccurateRipSums sums = AccurateRipSumsOf(start, size_t{disc.TrackLength(t)} * 2352, t == 1, t == disc.TrackCount());
    pressing.Tracks.push_back({5, t == 2 && wrong_track_2 ? sums.V2 ^ 1 : sums.V2, sums.Frame450});
  }
  return pressing;
}

TAccurateRipIds IdsOf(const DiscModel& disc) {
  TDiscTOC toc;
  BuildTocResponse(disc, true, 1, toc);
  TAccurateRipIds ids;
  AccurateRipIdsOf(toc, ids);
  return ids;
}

class AccurateRipCheck : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Start()); }
  void StartPlugin(bool use_accuraterip, uint32_t serial = 0x1A2B3C4D) {
    reads_.reset();
    info_.reset();
    session_.reset();  // one bench at a time
    session_ = std::make_unique<PluginSession>();
    disc_ = MakeAudioDisc(kTracks, serial);
    session_->drive.InsertDisc(disc_);
    ASSERT_TRUE(session_->Start({{"UseCDDB", "0"},
                                 {"UseAccurateRip", use_accuraterip ? "1" : "0"},
                                 {"AccurateRipAddress", server_.Address()}}));
    reads_ = std::make_unique<ExtendedReadClient>(session_->plugin.module);
    info_ = std::make_unique<FileInfoClient>(session_->plugin.module);
  }
  // Reads the track whole, as a ripper does; seek_first: after a setTime.
  void Rip(int n, bool seek_first = false) {
    int size, bps, nch, srate;
    intptr_t handle = reads_->openW(Track(n).c_str(), &size, &bps, &nch, &srate);
    ASSERT_NE(handle, 0);
    if (seek_first) {
      ASSERT_EQ(reads_->setTime(handle, 0), 1);
    }
    std::vector<uint8_t> pcm;
    EXPECT_EQ(reads_->ReadToEnd(handle, 8192, pcm), 0u);
    reads_->close(handle);
  }
  std::string Verdict(int n) { return info_->GetUtf8(Track(n).c_str(), "accuraterip").value_or(""); }
  bool Settled(int n) {
    std::string verdict = Verdict(n);
    return !verdict.empty() && verdict != "being checked";
  }

  AccurateRipTestServer server_;
  std::unique_ptr<PluginSession> session_;
  DiscModel disc_;
  std::unique_ptr<ExtendedReadClient> reads_;
  std::unique_ptr<FileInfoClient> info_;
};

TEST_F(AccurateRipCheck, EachTrackRippedWholeGetsTheDatabasesVerdictFromOneRequest) {
  StartPlugin(true);
  ASSERT_TRUE(server_.Serve(IdsOf(disc_), {PressingOf(disc_, true)}));
  EXPECT_EQ(Verdict(1), "") << "nothing ripped yet";
  for (int n = 1; n <= 3; ++n) Rip(n);
  ASSERT_TRUE(WaitUntil([&] { return Settled(1) && Settled(2) && Settled(3); })) << Verdict(1);
  EXPECT_EQ(Verdict(1), "accurate (confidence 5, v2)");
  EXPECT_EQ(Verdict(2), "not accurate (5 rips of this pressing differ)");
  EXPECT_EQ(Verdict(3), "accurate (confidence 5, v2)");
  EXPECT_EQ(server_.Control("stats"), "ok requests=1") << "once per disc";

  // The CD Info Box says it too.
  In_Module* record = session_->plugin.record;
  DialogSession box_session([record] { record->InfoBox("D:\\Track02.cda", nullptr); });
  HWND box = box_session.WaitForDialog("CD Info Box");
  ASSERT_NE(box, nullptr);
  const std::string text = ControlText(box, IDC_INFO_TEXT);
  EXPECT_NE(text.find("\nAccurateRip: not accurate (5 rips of this pressing differ)"), std::string::npos) << text;
  Click(box, IDCANCEL);
  EXPECT_TRUE(box_session.WaitForClose());
}

TEST_F(AccurateRipCheck, AnUnknownDiscIsNotInTheDatabaseAndNothingIsAskedWithoutTheSetting) {
  StartPlugin(true);
  Rip(2);
  ASSERT_TRUE(WaitUntil([&] { return Settled(2); }));
  EXPECT_EQ(Verdict(2), "not in the database");
  EXPECT_EQ(Verdict(1), "") << "not ripped";

  StartPlugin(false);
  ASSERT_EQ(server_.Control("clear"), "ok");
  Rip(1);
  Sleep(200);
  EXPECT_EQ(Verdict(1), "");
  EXPECT_EQ(server_.Control("stats"), "ok requests=0");
}

TEST_F(AccurateRipCheck, ARipWithASeekIsNotChecked) {
  StartPlugin(true);
  ASSERT_TRUE(server_.Serve(IdsOf(disc_), {PressingOf(disc_, false)}));
  Rip(1, true);
  Sleep(200);
  EXPECT_EQ(Verdict(1), "");
  EXPECT_EQ(server_.Control("stats"), "ok requests=0");
}

// A database that never answers holds up neither the reads nor their close
// nor Quit: the verdict stays "being checked" until the plug-in goes.
TEST_F(AccurateRipCheck, ADatabaseThatHangsHoldsUpNothing) {
  ASSERT_EQ(server_.Control("mode hang"), "ok");
  StartPlugin(true);
  Rip(1);
  Rip(2);
  EXPECT_EQ(Verdict(1), "being checked");
  EXPECT_EQ(Verdict(2), "being checked");
  ASSERT_TRUE(WaitUntil([&] { return server_.Control("stats") == "ok requests=1"; }));
  session_->Quit();
  session_.reset();
  server_.Control("release");
}

}  // namespace

int main(int argc, char** argv) { return RunTestsFromScratchCopy(argc, argv); }
