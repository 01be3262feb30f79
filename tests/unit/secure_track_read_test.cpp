// Secure reading through the track reader, natively over the virtual
// drive's table: a drive that returns sectors wrong without an error, with
// or without C2 pointers and with or without an audio cache, still gives
// the disc's exact samples; a sector that never reads the same twice fails
// the read at its place; and a read that is not secure is today's, request
// for request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disc/drive_discs.h"
#include "disc_model.h"
#include "playback/extended_read.h"
#include "playback/hung_drives.h"
#include "sector_pattern.h"
#include "virtual_drive.h"
#include "virtual_drive_table.h"

namespace {

constexpr uint32_t kSerial = 0x5EC00001;
constexpr uint32_t kBufferSectors = 24;

// A caller's kill switch, set by the drive table once a number of reads
// have come back.
volatile int g_kill = 0;
int g_reads_before_kill = 0;
TDriveOutcome ReadThenKill(TDriveState state, const TSectorRead& read) {
  TDriveOutcome outcome = kVirtualDriveTable.ReadSectors(state, read);
  if (--g_reads_before_kill == 0) g_kill = 1;
  return outcome;
}

class SecureRead : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_.SetRaisesUnitAttention(false);
    drive_.InsertDisc(MakeAudioDisc({300, 400}, kSerial));  // track 2: LBA 300..699
    AttachVirtualDrive('D', &drive_);
    ForgetDriveDiscs();
  }
  void TearDown() override {
    AttachVirtualDrive('D', nullptr);
    ForgetHungDrives();
  }

  TExtendedReadSetup ReadSetup(bool secure) const {
    TExtendedReadSetup setup;
    setup.drive_ops = &kVirtualDriveTable;
    setup.address.drive = "D:";
    setup.track = 2;
    setup.buffer_size = kBufferSectors;
    setup.read_retries = 3;
    setup.drive_key = {"D:", kSerial, TDrive{}};
    setup.secure = secure;
    return setup;
  }

  // The track from the start, in pieces of a sector and a bit, until the
  // end or a failure (then failed is set).
  static std::vector<uint8_t> ReadAll(TExtendedRead& read, bool* failed = nullptr) {
    std::vector<uint8_t> pcm, piece(2352 + 1000);
    if (failed) *failed = false;
    for (;;) {
      size_t got = read.Read(piece.data(), piece.size(), nullptr);
      if (got == kExtendedReadFailed && failed) *failed = true;
      if (got == 0 || got == kExtendedReadFailed) return pcm;
      pcm.insert(pcm.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
    }
  }

  // Read requests after the reader's setup: (first LBA, count).
  std::vector<std::pair<uint32_t, uint32_t>> Reads() const {
    std::vector<std::pair<uint32_t, uint32_t>> reads;
    for (const RequestRecord& record : drive_.Log())
      if (record.kind == RequestKind::ReadCd) reads.emplace_back(record.lba, record.count);
    return reads;
  }

  VirtualDrive drive_;
};

TEST_F(SecureRead, SectorsWrongOnceComeOutAsTheDiscHoldsThem) {
  // On this small disc a cache defeat reads the whole disc, and so meets
  // some misreads before the stream does: fewer sectors are read again.
  struct Case {
    const char* what;
    C2Pointers c2;
    uint32_t cache_sectors;
    uint32_t reread;
  } cases[] = {
      {"C2 pointers that flag the misreads", C2Pointers::Flag, 0, 4},
      {"no C2 pointers: every block compared", C2Pointers::None, 0, 5},
      {"no C2 pointers and a cache that answers re-reads", C2Pointers::None, 100, 5},
      {"C2 pointers and a cache", C2Pointers::Flag, 100, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReadFlaws flaws;
    // Past the sectors the reader's setup reads (the trial at the start, the
    // cache test in the middle): neighbours, one inside a block, the last.
    flaws.wrong_once = {330, 331, 420, 699};
    flaws.jitter = {c.c2 == C2Pointers::None ? 550u : 0u};  // the pointers never see jitter
    flaws.c2 = c.c2;
    flaws.cache_sectors = c.cache_sectors;
    flaws.disc_read_ms = c.cache_sectors ? 20 : 0;
    drive_.SetReadFlaws(flaws);
    TExtendedRead read;
    ASSERT_EQ(read.Prepare(ReadSetup(true)), TPreparation::Prepared);
    bool failed = true;
    std::vector<uint8_t> pcm = ReadAll(read, &failed);
    EXPECT_FALSE(failed);
    ASSERT_EQ(pcm.size(), 400u * 2352);
    EXPECT_EQ(CheckSectorStream(pcm.data(), pcm.size(), 300), "");
    const TSecureReadReport& report = read.Reader().SecureReport();
    EXPECT_TRUE(report.secure);
    EXPECT_EQ(report.c2_pointers, c.c2 == C2Pointers::Flag);
    EXPECT_EQ(report.drive_caches, c.cache_sectors > 0);
    EXPECT_EQ(report.never_agreed, 0u);
    EXPECT_EQ(report.sectors_reread, c.reread);
  }
}

TEST_F(SecureRead, WithPointersOnlyTheFlaggedSectorsAreReadAgain) {
  ReadFlaws flaws;
  flaws.wrong_once = {333, 650};
  drive_.SetReadFlaws(flaws);
  TExtendedRead read;
  ASSERT_EQ(read.Prepare(ReadSetup(true)), TPreparation::Prepared);
  drive_.ResetCounts();
  std::vector<uint8_t> pcm = ReadAll(read);
  EXPECT_EQ(CheckSectorStream(pcm.data(), pcm.size(), 300), "");
  std::vector<std::pair<uint32_t, uint32_t>> want;
  for (uint32_t lba = 300; lba < 700; lba += kBufferSectors) {
    want.emplace_back(lba, std::min(kBufferSectors, 700 - lba));
    // A flagged sector is read alone twice: two clean reads must agree.
    for (uint32_t flagged : {333u, 650u})
      if (flagged >= lba && flagged < lba + kBufferSectors) want.insert(want.end(), 2, {flagged, 1});
  }
  EXPECT_EQ(Reads(), want);
}

TEST_F(SecureRead, ASectorWrongForGoodFailsTheReadAtItsPlace) {
  for (C2Pointers c2 : {C2Pointers::Flag, C2Pointers::None}) {
    SCOPED_TRACE(c2 == C2Pointers::Flag ? "C2" : "compared");
    ReadFlaws flaws;
    flaws.wrong_always = {300 + 230};  // 00:03.05 into the track
    flaws.c2 = c2;
    drive_.SetReadFlaws(flaws);
    TExtendedRead read;
    ASSERT_EQ(read.Prepare(ReadSetup(true)), TPreparation::Prepared);
    bool failed = false;
    std::vector<uint8_t> pcm = ReadAll(read, &failed);
    EXPECT_TRUE(failed);
    // The sectors before it, up to the last piece asked for whole; nothing of it or after it.
    EXPECT_LE(pcm.size(), 230u * 2352);
    EXPECT_GT(pcm.size() + 2352 + 1000, 230u * 2352);
    EXPECT_EQ(CheckSectorStream(pcm.data(), pcm.size() - pcm.size() % 2352, 300), "");
    uint8_t more[16];
    EXPECT_EQ(read.Read(more, sizeof more, nullptr), kExtendedReadFailed);  // and it stays failed
    const TSecureReadReport& report = read.Reader().SecureReport();
    EXPECT_EQ(report.never_agreed, 1u);
    EXPECT_EQ(report.never_agreed_sectors[0], 230u);
    EXPECT_EQ(SectorTime(report.never_agreed_sectors[0]), "00:03.05");
    // The read limit: two reads and the three retries, counted once.
    EXPECT_EQ(drive_.DiscReadsOf(530), 5u);
  }
}

// However many reads a sector or a stretch still wants, the kill switch is
// looked at before each: no request is made once it is set.
TEST_F(SecureRead, TheKillSwitchAnswersWithinOneRequest) {
  TDriveOps killing = kVirtualDriveTable;  // outlives the read that uses it
  killing.ReadSectors = ReadThenKill;
  for (C2Pointers c2 : {C2Pointers::Flag, C2Pointers::None}) {
    // With pointers: two blocks, then sector 330 alone again and again; compared: the first pass.
    for (int reads : {1, 2, 3, 5}) {
      SCOPED_TRACE(testing::Message() << (c2 == C2Pointers::Flag ? "C2" : "compared") << ", killed after read "
                                      << reads);
      ReadFlaws flaws;
      flaws.wrong_always = {330};  // read again and again, never agreeing
      flaws.c2 = c2;
      drive_.SetReadFlaws(flaws);
      TExtendedReadSetup setup = ReadSetup(true);
      setup.drive_ops = &killing;
      TExtendedRead read;
      g_reads_before_kill = -1;
      ASSERT_EQ(read.Prepare(setup), TPreparation::Prepared);
      std::vector<uint8_t> all(400 * 2352);
      drive_.ResetCounts();
      g_kill = 0;
      g_reads_before_kill = reads;
      size_t got = read.Read(all.data(), all.size(), &g_kill);
      EXPECT_NE(got, kExtendedReadFailed);
      EXPECT_EQ(drive_.Counts().Reads(), static_cast<uint32_t>(reads));
      g_kill = 0;
    }
  }
}

TEST_F(SecureRead, OffIsTodaysReadRequestForRequest) {
  ReadFlaws flaws;
  flaws.wrong_once = {333};
  drive_.SetReadFlaws(flaws);
  TExtendedRead read;
  ASSERT_EQ(read.Prepare(ReadSetup(false)), TPreparation::Prepared);
  drive_.ResetCounts();
  std::vector<uint8_t> pcm = ReadAll(read);
  std::vector<std::pair<uint32_t, uint32_t>> want;
  for (uint32_t lba = 300; lba < 700; lba += kBufferSectors) want.emplace_back(lba, std::min(kBufferSectors, 700 - lba));
  EXPECT_EQ(Reads(), want);
  for (const RequestRecord& record : drive_.Log()) EXPECT_EQ(record.cdb[9], 0x10);  // no pointers asked for
  // What the drive got wrong is handed over as it came: the reason for secure mode.
  EXPECT_NE(CheckSectorStream(pcm.data(), pcm.size(), 300), "");
  EXPECT_FALSE(read.Reader().SecureReport().secure);
}

// Whether a read asks for C2 pointers: the drive's CD Read feature where it
// lists one, else its capabilities page, and a one-sector read with the
// error field confirming a yes.
TEST_F(SecureRead, TheCdReadFeatureWinsOverTheCapabilitiesPage) {
  struct Case {
    const char* what;
    CdReadFeature feature;
    bool page_says_no;
    C2Pointers reads;
    bool c2;  // the secure read uses pointers
  } cases[] = {
      {"both say yes", CdReadFeature::AsItReads, false, C2Pointers::Flag, true},
      {"the feature says no, the page yes", CdReadFeature::SaysNoC2, false, C2Pointers::Flag, false},
      {"the feature says yes, the page no", CdReadFeature::SaysC2, true, C2Pointers::Flag, true},
      {"no such feature: the page says no", CdReadFeature::NotListed, true, C2Pointers::Flag, false},
      {"no GET CONFIGURATION: the page says yes", CdReadFeature::NoCommand, false, C2Pointers::Flag, true},
      {"the feature says yes, the reads refuse", CdReadFeature::SaysC2, false, C2Pointers::None, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReadFlaws flaws;
    flaws.wrong_once = {333};
    flaws.cd_read_feature = c.feature;
    flaws.page_says_no_c2 = c.page_says_no;
    flaws.c2 = c.reads;
    drive_.SetReadFlaws(flaws);
    TExtendedRead read;
    ASSERT_EQ(read.Prepare(ReadSetup(true)), TPreparation::Prepared);
    EXPECT_EQ(read.Reader().SecureReport().c2_pointers, c.c2);
    EXPECT_TRUE(read.Reader().Capabilities().c2_asked);
    EXPECT_EQ(read.Reader().Capabilities().c2_pointers, c.c2);
    std::vector<uint8_t> pcm = ReadAll(read);
    EXPECT_EQ(CheckSectorStream(pcm.data(), pcm.size(), 300), "");
  }
}

// What one read found is handed to the next with its setup: the drive is not asked again.
TEST_F(SecureRead, ADriveKnownFromAnEarlierReadIsNotAskedAgain) {
  TExtendedRead first;
  ASSERT_EQ(first.Prepare(ReadSetup(true)), TPreparation::Prepared);
  const TDriveCapabilities found = first.Reader().Capabilities();
  EXPECT_TRUE(found.c2_asked && found.c2_pointers && found.cache_asked && !found.caches_audio);
  TExtendedReadSetup setup = ReadSetup(true);
  setup.capabilities = found;
  drive_.ResetCounts();
  TExtendedRead second;
  ASSERT_EQ(second.Prepare(setup), TPreparation::Prepared);
  // The TOC and the trial read only.
  EXPECT_EQ(Reads(), (std::vector<std::pair<uint32_t, uint32_t>>{{300, kBufferSectors}}));
  EXPECT_EQ(drive_.Counts().Of(RequestKind::Other), 0u) << "no GET CONFIGURATION, no MODE SENSE";
  EXPECT_TRUE(second.Reader().SecureReport().c2_pointers);
}

}  // namespace
