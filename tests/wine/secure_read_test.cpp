// Secure reading through the shipped DLL, as a player's ripper uses it: the
// extended read of a drive with SecureReadOf=1 on each interface, against a
// virtual drive that misreads without saying so. The disc's sectors name
// their own LBA, so a wrong sample that got through is caught.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/read_options.h"
#include "device/interfaces.h"
#include "disc/secure_read_report.h"
#include "every_interface.h"
#include "sector_pattern.h"
#include "sector_stream_check.h"
#include "win32/extended_read_client.h"
#include "win32/file_info_client.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy_tests.h"

namespace {

constexpr size_t kPiece = 8192;
constexpr uint32_t kTrackStart = 200;  // track 2 of the disc: LBA 200..599
constexpr uint32_t kTrackSectors = 400;
const wchar_t kTrackFile[] = L"D:\\Track02.cda";

std::string Key(const char* prefix) { return std::string(prefix) + "D:\\"; }

class SecureRead : public ::testing::TestWithParam<uint8_t> {
 protected:
  bool GivesC2() const { return GetParam() != kInterfaceCdrom; }

  void Start(ReadFlaws flaws, bool secure) {
    client_.reset();
    session_.reset();  // one bench at a time
    session_ = SessionWithLaterAspi();
    session_->drive.InsertDisc(MakeAudioDisc({200, kTrackSectors, 100}));
    session_->drive.SetReadFlaws(std::move(flaws));
    ASSERT_TRUE(session_->Start({{"UseCDDB", "0"},
                                 {"UseLocalCDDB", "0"},
                                 {Key("InterfaceOf"), std::to_string(GetParam())},
                                 {Key("BufferSizeOf"), "24"},
                                 {Key("ReadRetriesOf"), "3"},
                                 {Key("DeviceNumberOf"), "0"},
                                 {Key("SecureReadOf"), secure ? "1" : "0"}}));
    client_ = std::make_unique<ExtendedReadClient>(session_->plugin.module);
    ASSERT_TRUE(client_->Complete());
  }

  // The track ripped whole, or up to the read that failed (failed set).
  std::vector<uint8_t> Rip(bool& failed) {
    int size = 0, bps = 0, nch = 0, srate = 0;
    intptr_t handle = client_->open("D:\\Track02.cda", &size, &bps, &nch, &srate);
    EXPECT_NE(handle, 0);
    std::vector<uint8_t> pcm;
    failed = client_->ReadToEnd(handle, kPiece, pcm) != 0;
    client_->close(handle);
    return pcm;
  }

  // An open and close: the drive is asked what it can do at its first one.
  void OpenOnce() {
    int size = 0, bps = 0, nch = 0, srate = 0;
    intptr_t handle = client_->open("D:\\Track02.cda", &size, &bps, &nch, &srate);
    ASSERT_NE(handle, 0);
    client_->close(handle);
  }

  // Each open's trial read, then the stream's blocks: of the 24-sector
  // buffer, or on ASPI as many sectors as the bench's adapter moves at once
  // (64 KiB: 27 sectors, 24 with C2 pointers).
  std::vector<std::pair<uint32_t, uint32_t>> TrialAndBlocks(bool secure) const {
    const uint32_t block = GetParam() == kInterfaceAspi && !secure ? 27 : 24;
    std::vector<std::pair<uint32_t, uint32_t>> reads;
    reads.emplace_back(kTrackStart, block);
    for (uint32_t lba = kTrackStart; lba < kTrackStart + kTrackSectors; lba += block)
      reads.emplace_back(lba, std::min<uint32_t>(block, kTrackStart + kTrackSectors - lba));
    return reads;
  }

  std::string RipReport() {
    FileInfoClient info(session_->plugin.module);
    return info.GetUtf8(kTrackFile, kSecureReadField).value_or("(none)");
  }

  // Read requests of the stream since the counts were reset: (LBA, count).
  std::vector<std::pair<uint32_t, uint32_t>> StreamReads() const {
    std::vector<std::pair<uint32_t, uint32_t>> reads;
    for (const RequestRecord& record : session_->drive.Log())
      if (record.kind == RequestKind::ReadCd || record.kind == RequestKind::ReadCdda)
        reads.emplace_back(record.lba, record.count);
    return reads;
  }

  void TearDown() override {
    client_.reset();
    session_.reset();
  }

  std::unique_ptr<PluginSession> session_;
  std::unique_ptr<ExtendedReadClient> client_;
};

std::string InterfaceName(const ::testing::TestParamInfo<uint8_t>& info) { return InterfaceNames[info.param]; }

// Past what the setup reads (the trial at the track's start, the cache
// test's blocks a quarter, a half and three quarters in): neighbours, one
// inside a block, the track's last.
ReadFlaws WrongOnce() {
  ReadFlaws flaws;
  flaws.wrong_once = {250, 251, 333, 599};
  return flaws;
}

TEST_P(SecureRead, SectorsWrongOnceComeOutAsTheDiscHoldsThem) {
  for (bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "a drive that caches audio" : "no cache");
    ReadFlaws flaws = WrongOnce();
    if (cached) {
      flaws.cache_sectors = 100;
      flaws.disc_read_ms = 20;
    }
    Start(flaws, true);
    bool failed = true;
    std::vector<uint8_t> pcm = Rip(failed);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(HoldsSectors(pcm, kTrackStart, kTrackSectors));
    std::string report = RipReport();
    EXPECT_NE(report.find("0 never agreed"), std::string::npos) << report;
    EXPECT_NE(report.find(GivesC2() ? "C2 pointers used" : "no C2 pointers"), std::string::npos) << report;
    EXPECT_NE(report.find(cached ? "audio cache defeated" : "no audio cache"), std::string::npos) << report;
  }
}

TEST_P(SecureRead, ASectorWrongForGoodFailsTheRipAtItsTime) {
  ReadFlaws flaws;
  flaws.wrong_always = {kTrackStart + 80};  // 00:01.05 into the track
  Start(flaws, true);
  bool failed = false;
  std::vector<uint8_t> pcm = Rip(failed);
  EXPECT_TRUE(failed);
  // The sectors before it, up to the last piece asked for whole; nothing of it or after it.
  EXPECT_LE(pcm.size(), 80u * 2352);
  EXPECT_GT(pcm.size() + kPiece, 80u * 2352);
  std::vector<uint8_t> whole(pcm.begin(), pcm.end() - static_cast<std::ptrdiff_t>(pcm.size() % 2352));
  EXPECT_TRUE(HoldsSectors(whole, kTrackStart, static_cast<uint32_t>(whole.size() / 2352)));
  std::string report = RipReport();
  EXPECT_NE(report.find("1 never agreed (at 00:01.05)"), std::string::npos) << report;
}

TEST_P(SecureRead, WithPointersOnlyTheFlaggedSectorsAreReadAgain) {
  if (!GivesC2()) GTEST_SKIP() << "the class driver's reads give no C2 pointers";
  Start(WrongOnce(), true);
  OpenOnce();
  session_->drive.ResetCounts();
  bool failed = true;
  std::vector<uint8_t> pcm = Rip(failed);
  EXPECT_TRUE(HoldsSectors(pcm, kTrackStart, kTrackSectors));
  // A flagged sector is read alone twice after its block: two clean reads must agree.
  std::vector<std::pair<uint32_t, uint32_t>> want;
  for (const auto& read : TrialAndBlocks(true)) {
    want.push_back(read);
    if (want.size() == 1) continue;  // the trial
    for (uint32_t flagged : WrongOnce().wrong_once)
      if (flagged >= read.first && flagged < read.first + read.second) want.insert(want.end(), 2, {flagged, 1});
  }
  EXPECT_EQ(StreamReads(), want);
}

// The drive's CD Read feature (GET CONFIGURATION) outweighs its capabilities
// page; what was found is kept with the drive's record, so the next rip
// asks nothing.
TEST_P(SecureRead, TheCdReadFeatureIsAskedOnceAndOutweighsThePage) {
  if (!GivesC2()) GTEST_SKIP() << "the class driver's reads give no C2 pointers";
  ReadFlaws flaws = WrongOnce();
  flaws.cd_read_feature = CdReadFeature::SaysNoC2;  // the page and the reads say yes
  Start(flaws, true);
  auto descriptions_asked = [&] {
    size_t asked = 0;
    for (const RequestRecord& record : session_->drive.Log())
      if (record.cdb[0] == 0x46 || record.cdb[0] == 0x5A) ++asked;
    return asked;
  };
  OpenOnce();
  EXPECT_EQ(descriptions_asked(), 1u) << "GET CONFIGURATION alone: it listed the feature";
  session_->drive.ResetCounts();
  bool failed = true;
  std::vector<uint8_t> pcm = Rip(failed);
  EXPECT_TRUE(HoldsSectors(pcm, kTrackStart, kTrackSectors));
  EXPECT_EQ(descriptions_asked(), 0u);
  EXPECT_NE(RipReport().find("no C2 pointers: every block read twice"), std::string::npos) << RipReport();
}

TEST_P(SecureRead, OffIsTodaysReadRequestForRequest) {
  Start(WrongOnce(), false);
  session_->drive.ResetCounts();
  bool failed = true;
  std::vector<uint8_t> pcm = Rip(failed);
  // The trial, then reads of the whole buffer one after the other, with no pointers asked for.
  EXPECT_EQ(StreamReads(), TrialAndBlocks(false));
  for (const RequestRecord& record : session_->drive.Log()) {
    if (record.kind == RequestKind::ReadCd) {
      EXPECT_EQ(record.cdb[9], 0x10);
    }
  }
  // What the drive got wrong went through: why a rip of a scratched disc wants secure mode.
  EXPECT_FALSE(HoldsSectors(pcm, kTrackStart, kTrackSectors));
  EXPECT_NE(RipReport().find("not a secure read"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, SecureRead, ::testing::ValuesIn(kEveryInterface), InterfaceName);

}  // namespace

int main(int argc, char** argv) { return RunTestsFromScratchCopy(argc, argv); }
