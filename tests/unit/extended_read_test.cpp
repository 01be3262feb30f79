// The extended read and its table of handles, natively over the virtual
// drive's table: the samples exactly as the disc holds them, in whatever
// pieces the caller asks for, every unreadable block reported, and handles
// that are looked up rather than trusted.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "disc/accuraterip_checksum.h"
#include "disc/drive_discs.h"
#include "device/medium_changes.h"
#include "disc_model.h"
#include "playback/extended_handles.h"
#include "playback/extended_read.h"
#include "playback/hung_drives.h"
#include "playback/playback_state.h"
#include "sector_pattern.h"
#include "virtual_drive.h"
#include "virtual_drive_table.h"

namespace {

constexpr uint32_t kSerial = 0xE7E10001;
const Fault kMediumError = Fault::Sense(RequestKind::ReadCd, 3, 0x11, 0x05);

// A caller's kill switch, set by the drive table as soon as a read comes back.
volatile int g_kill = 0;
TDriveOutcome ReadThenKill(TDriveState state, const TSectorRead& read) {
  TDriveOutcome outcome = kVirtualDriveTable.ReadSectors(state, read);
  g_kill = 1;
  return outcome;
}

// A drive whose reads, while the test holds them, wait once begun until it
// lets them go on; and whose closes are counted.
struct THeldReads {
  std::mutex mutex;
  std::condition_variable changed;
  bool holding = false;
  bool waiting = false;  // a read has begun and waits
};
THeldReads g_held;
std::atomic<int> g_drive_closes{0};

TDriveOutcome HeldRead(TDriveState state, const TSectorRead& read) {
  {
    std::unique_lock<std::mutex> lock(g_held.mutex);
    g_held.waiting = g_held.holding;
    g_held.changed.notify_all();
    g_held.changed.wait(lock, [] { return !g_held.holding; });
  }
  return kVirtualDriveTable.ReadSectors(state, read);
}

// A TOC read that, while the test holds it, waits after the drive answered:
// a request that met the drive's unit attention and has not come back to
// count the change yet.
THeldReads g_held_toc;

TDriveOutcome TocHeldAfterTheAnswer(TDriveState state, TDiscTOC& toc) {
  TDriveOutcome outcome = kVirtualDriveTable.ReadToc(state, toc);
  std::unique_lock<std::mutex> lock(g_held_toc.mutex);
  g_held_toc.waiting = g_held_toc.holding;
  g_held_toc.changed.notify_all();
  g_held_toc.changed.wait(lock, [] { return !g_held_toc.holding; });
  return outcome;
}

bool WaitFor(const std::function<bool()>& condition) {
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60); !condition();) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void CountedClose(TDriveState state) {
  ++g_drive_closes;
  kVirtualDriveTable.Close(state);
}

class ExtendedRead : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_.SetRaisesUnitAttention(false);
    drive_.InsertDisc(MakeAudioDisc({300, 1201, 75}, kSerial));
    AttachVirtualDrive('D', &drive_);
    ForgetDriveDiscs();
    ResetPlaybackState();
  }
  void TearDown() override {
    CloseAllExtendedReads();
    AttachVirtualDrive('D', nullptr);
    ForgetHungDrives();
  }

  TExtendedReadSetup ReadSetup(uint32_t track, uint32_t buffer_size = 24) {
    TExtendedReadSetup setup;
    setup.drive_ops = &kVirtualDriveTable;
    setup.address.drive = "D:";
    setup.track = track;
    setup.buffer_size = buffer_size;
    setup.speed = 1200;
    setup.read_retries = 2;
    setup.drive_key = {"D:", kSerial, TDrive{}};
    return setup;
  }

  // Reads to the end in pieces of piece bytes; stops at the first answer
  // that is not a count of bytes delivered.
  static std::vector<uint8_t> ReadAll(TExtendedRead& read, size_t piece, size_t* last_answer = nullptr) {
    std::vector<uint8_t> pcm;
    std::vector<uint8_t> chunk(piece);
    for (;;) {
      size_t got = read.Read(chunk.data(), piece, nullptr);
      if (last_answer) *last_answer = got;
      if (got == 0 || got == kExtendedReadFailed) return pcm;
      pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    }
  }

  std::vector<RequestRecord> Reads() const {
    std::vector<RequestRecord> reads;
    for (const RequestRecord& record : drive_.Log())
      if (record.kind == RequestKind::ReadCd) reads.push_back(record);
    return reads;
  }

  VirtualDrive drive_;
};

// A byte stream: a piece shorter than a frame gets the bytes it asks for
// and the rest of the frame comes next; 0 comes only at the track's end.
TEST_F(ExtendedRead, DeliversTheTracksBytesExactlyInPiecesOfAnySize) {
  struct Case {
    const char* what;
    size_t piece;
  } cases[] = {{"one byte", 1},
               {"two bytes", 2},
               {"three bytes", 3},
               {"one frame", 4},
               {"a sector less one byte", 2351},
               {"one sector", 2352},
               {"an odd piece across sectors and blocks", 10001},
               {"a piece that is not whole frames", 4099},
               {"the whole track at once", 1201 * 2352 + 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TExtendedRead read;
    ASSERT_EQ(read.Prepare(ReadSetup(2)), TPreparation::Prepared);
    EXPECT_EQ(read.TrackSectors(), 1201u);
    size_t last = 1;
    std::vector<uint8_t> pcm = ReadAll(read, c.piece, &last);
    EXPECT_EQ(last, 0u) << "the end is 0";
    ASSERT_EQ(pcm.size(), 1201u * 2352);
    EXPECT_EQ(CheckSectorStream(pcm.data(), pcm.size(), 300), "");
    uint8_t byte = 0;
    EXPECT_EQ(read.Read(&byte, 1, nullptr), 0u) << "past the end there is nothing";
  }
  // The disc the read met is the drive's, for the titles to name.
  ASSERT_TRUE(DiscInDrive("D:"));
  EXPECT_EQ(DiscInDrive("D:")->Toc.LastTrack, 3);
}

// What a read corrected for the drive's offset must deliver: the disc's own
// frames, zeros where the drive would have to read outside the disc.
std::vector<uint8_t> CorrectedTrack(uint32_t start, uint32_t sectors, int32_t offset, uint32_t leadout) {
  const std::vector<uint8_t> disc = ExpectedSectors(leadout);
  std::vector<uint8_t> track(size_t{sectors} * 2352, 0);
  for (uint32_t k = 0; k < sectors * 588; ++k) {
    int64_t drive_frame = int64_t{start} * 588 + k + offset;
    if (drive_frame >= 0 && drive_frame < int64_t{leadout} * 588)
      std::memcpy(&track[size_t{k} * 4], &disc[(size_t{start} * 588 + k) * 4], 4);
  }
  return track;
}

TEST_F(ExtendedRead, ACorrectedReadGivesTheDiscsOwnSamplesWhateverTheDrivesOffsetWithItsChecksums) {
  const uint32_t starts[] = {0, 300, 1501}, lengths[] = {300, 1201, 75};
  for (int32_t offset : {-1000, -6, 6, 667, 1500}) {
    drive_.SetReadOffset(offset);
    for (uint32_t track = 1; track <= 3; ++track) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << ", track " << track);
      TExtendedRead read;
      TExtendedReadSetup setup = ReadSetup(track, 16);
      setup.read_offset = offset;
      ASSERT_EQ(read.Prepare(setup), TPreparation::Prepared);
      drive_.ResetCounts();
      std::vector<uint8_t> pcm = ReadAll(read, 10000);
      const std::vector<uint8_t> expected = CorrectedTrack(starts[track - 1], lengths[track - 1], offset, 1576);
      ASSERT_EQ(pcm.size(), expected.size());
      EXPECT_TRUE(pcm == expected);
      // One stream of requests, never past the disc, a sector more than the
      // track at most.
      uint32_t sectors = 0;
      for (const RequestRecord& record : Reads()) sectors += record.count;
      EXPECT_LE(sectors, lengths[track - 1] + 1);
      EXPECT_EQ(drive_.Counts().Reads(), (sectors + 15) / 16);
      TAccurateRipSums sums;
      ASSERT_TRUE(read.WholeTrackSums(sums));
      TAccurateRipSums want = AccurateRipSumsOf(expected.data(), expected.size(), track == 1, track == 3);
      EXPECT_EQ(sums.V1, want.V1);
      EXPECT_EQ(sums.V2, want.V2);
    }
  }
}

TEST_F(ExtendedRead, ASeekWithAnOffsetLandsOnTheCorrectedSectorAndEndsTheChecksums) {
  drive_.SetReadOffset(667);
  TExtendedRead read;
  TExtendedReadSetup setup = ReadSetup(2);
  setup.read_offset = 667;
  ASSERT_EQ(read.Prepare(setup), TPreparation::Prepared);
  ASSERT_TRUE(read.Seek(2000));  // sector 150 of the track
  std::vector<uint8_t> pcm = ReadAll(read, 8192);
  const std::vector<uint8_t> whole = CorrectedTrack(300, 1201, 667, 1576);
  EXPECT_TRUE(pcm == std::vector<uint8_t>(whole.begin() + 150 * 2352, whole.end()));
  TAccurateRipSums sums;
  EXPECT_FALSE(read.WholeTrackSums(sums)) << "a seek leaves no whole track to check";
}

TEST_F(ExtendedRead, ReadsInBlocksOfTheBufferAfterOneTrialOfAFullBuffer) {
  TExtendedRead read;
  drive_.ResetCounts();
  ASSERT_EQ(read.Prepare(ReadSetup(2, 500)), TPreparation::Prepared);
  EXPECT_EQ(drive_.LastReadSpeed(), 1200);
  EXPECT_EQ(drive_.Counts().read_toc, 1u);
  ReadAll(read, 4096);
  std::vector<RequestRecord> reads = Reads();
  ASSERT_EQ(reads.size(), 4u);  // the trial, then 500 + 500 + 201
  EXPECT_EQ(reads[0].lba, 300u);
  EXPECT_EQ(reads[0].count, 500u);
  EXPECT_EQ(reads[3].lba, 1300u);
  EXPECT_EQ(reads[3].count, 201u);
  EXPECT_EQ(reads[3].data_length, 500u * 2352) << "the transfer length is the whole buffer, as for Play";
}

TEST_F(ExtendedRead, SeekLandsOnTheSectorHoldingTheTimeAndRefusesTimesOutsideTheTrack) {
  TExtendedRead read;
  ASSERT_EQ(read.Prepare(ReadSetup(2)), TPreparation::Prepared);
  std::vector<uint8_t> first(2352);
  ASSERT_EQ(read.Read(first.data(), 100, nullptr), 100u);

  ASSERT_TRUE(read.Seek(10999));  // 10.999 s: sector 824 of the track
  std::vector<uint8_t> pcm = ReadAll(read, 2352);
  ASSERT_EQ(pcm.size(), (1201u - 824) * 2352);
  EXPECT_EQ(CheckSectorStream(pcm.data(), pcm.size(), 300 + 824), "");

  ASSERT_TRUE(read.Seek(0));
  for (int outside : {-1, 16014, 16020, 0x7FFFFFFF}) {  // the track is 16.013 s
    EXPECT_FALSE(read.Seek(outside)) << outside;
  }
  std::vector<uint8_t> sector(2352);
  ASSERT_EQ(read.Read(sector.data(), sector.size(), nullptr), 2352u);
  EXPECT_EQ(IdentifySector(sector.data()), 300u) << "a refused seek left the position where it was";
  EXPECT_TRUE(read.Seek(16000));  // the last sector
  ASSERT_EQ(read.Read(sector.data(), sector.size(), nullptr), 2352u);
  EXPECT_EQ(IdentifySector(sector.data()), 1500u);
}

TEST_F(ExtendedRead, AnUnreadableBlockIsReportedWhateverErrorsAreIgnoredAndNothingWrongIsDelivered) {
  // A table that judges its streaming failures by their system error, as the
  // class driver's does: playback passes over a refused read at the end of
  // the last track, which a rip must not.
  TDriveOps by_code = kVirtualDriveTable;
  by_code.stream_errors_by_code = true;
  struct Case {
    const char* what;
    const TDriveOps* ops;
    uint32_t track;
    Fault fault;
    bool ignore_read_errors;
    uint32_t good_sectors;  // delivered before the block that fails
  } cases[] = {
      {"a medium error", &kVirtualDriveTable, 2, Fault(kMediumError).At(1000).Repeating(), false, 696},
      {"a medium error while errors are ignored", &kVirtualDriveTable, 2, Fault(kMediumError).At(1000).Repeating(),
       true, 696},
      {"the last sector refused on the last track", &by_code, 3,
       Fault::Transport(RequestKind::ReadCd, drive_error::kInvalidParameter).At(1575).Repeating(), true, 74},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drive_.ClearFaults();
    TExtendedRead read;
    TExtendedReadSetup setup = ReadSetup(c.track);
    setup.drive_ops = c.ops;
    setup.ignore_read_errors = c.ignore_read_errors;
    ASSERT_EQ(read.Prepare(setup), TPreparation::Prepared);
    drive_.AddFault(c.fault);
    size_t last = 0;
    std::vector<uint8_t> pcm = ReadAll(read, 2352, &last);
    EXPECT_EQ(last, kExtendedReadFailed);
    ASSERT_EQ(pcm.size(), c.good_sectors * 2352);
    EXPECT_EQ(CheckSectorStream(pcm.data(), pcm.size(), 300 + (c.track == 3 ? 1201 : 0)), "");
    std::vector<uint8_t> sector(2352);
    drive_.ResetCounts();
    EXPECT_EQ(read.Read(sector.data(), sector.size(), nullptr), kExtendedReadFailed) << "asked again, still bad";
    EXPECT_EQ(drive_.Counts().read_cd, 2u) << "the drive's retries, again";
    // Once the drive reads it, the stream goes on where it stopped.
    drive_.ClearFaults();
    ASSERT_EQ(read.Read(sector.data(), sector.size(), nullptr), 2352u);
    EXPECT_EQ(IdentifySector(sector.data()), 300 + (c.track == 3 ? 1201 : 0) + c.good_sectors);
  }
}

// A disc changed under the read: from the first block after the change the
// read fails, whoever met the drive's unit attention, and nothing of the
// new disc is delivered; the same disc put back, or a reset, lets it go on.
TEST_F(ExtendedRead, ADiscChangedUnderTheReadEndsItWhoeverMetTheChange) {
  const DiscModel same = MakeAudioDisc({300, 1201, 75}, kSerial);
  const DiscModel other = MakeAudioDisc({600, 900}, kSerial + 1);
  // OnlyByTheCount: the drive raises no unit attention (the class driver
  // met it itself); its count of media changes alone tells.
  enum class Met { ByTheRead, ByAProbe, ByAnotherRead, OnlyByTheCount };
  struct Case {
    const char* what;
    DiscModel disc;  // in the drive from the change on; no disc when it has no tracks
    Met met;
    bool goes_on;
  } cases[] = {
      {"another disc, met by the read itself", other, Met::ByTheRead, false},
      {"another disc, met first by a probe of titles", other, Met::ByAProbe, false},
      {"another disc, met first by another caller's read", other, Met::ByAnotherRead, false},
      {"no disc", DiscModel{}, Met::ByTheRead, false},
      {"the same disc put back", same, Met::ByAProbe, true},
      {"another disc, told by the class driver's count alone", other, Met::OnlyByTheCount, false},
      {"the same disc put back, told by the count alone", same, Met::OnlyByTheCount, true},
  };
  constexpr size_t kPiece = 10000;
  constexpr uint32_t kBlocksBefore = 9;  // of 24 sectors
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drive_.InsertDisc(same);
    drive_.SetRaisesUnitAttention(c.met != Met::OnlyByTheCount);
    TExtendedReadSetup setup = ReadSetup(2);
    if (c.met == Met::OnlyByTheCount) setup.drive_ops = &kVirtualClassDriverTable;
    TExtendedRead read;
    ASSERT_EQ(read.Prepare(setup), TPreparation::Prepared);
    drive_.ResetCounts();
    std::vector<uint8_t> pcm, chunk(kPiece);
    size_t got = 0;
    while (drive_.Counts().read_cd < kBlocksBefore) {
      got = read.Read(chunk.data(), kPiece, nullptr);
      ASSERT_NE(got, kExtendedReadFailed);
      pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    }
    if (c.disc.tracks.empty())
      drive_.EjectDisc();
    else
      drive_.InsertDisc(c.disc);
    if (c.met == Met::ByAProbe) {
      TDriveAddress address{"D:"};
      address.single_request = true;
      TDriveOutcome outcome;
      ProbeDrive(
          "D:", c.disc.volume_serial,
          [&](TDiscTOC& toc, uint32_t& changes_met) {
            return ReadTocAlone(kVirtualDriveTable, address, toc, changes_met);
          },
          outcome);
    } else if (c.met == Met::ByAnotherRead) {
      TExtendedRead another;
      EXPECT_EQ(another.Prepare(ReadSetup(1)), TPreparation::Prepared);
    }
    if (c.met != Met::ByTheRead) EXPECT_FALSE(drive_.UnitAttentionPending()) << "the other request met it";
    for (;;) {
      got = read.Read(chunk.data(), kPiece, nullptr);
      if (got == 0 || got == kExtendedReadFailed) break;
      pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    }
    EXPECT_EQ(CheckSectorStream(pcm.data(), pcm.size() - pcm.size() % 2352, 300), "");
    if (c.goes_on) {
      EXPECT_EQ(got, 0u);
      EXPECT_EQ(pcm.size(), 1201u * 2352) << "the whole track";
    } else {
      EXPECT_EQ(got, kExtendedReadFailed);
      EXPECT_LE(pcm.size(), kBlocksBefore * 24 * 2352) << "nothing read after the change";
      EXPECT_EQ(read.Read(chunk.data(), kPiece, nullptr), kExtendedReadFailed) << "and from then on";
    }
  }
}

// Another caller's request meets the drive's one unit attention, and before
// it comes back to count the change the rip's next read is answered from
// the new disc: the rip waits for that request, sees the change and hands
// nothing of the new disc on.
TEST_F(ExtendedRead, ABlockOfTheNewDiscReadBeforeAnotherRequestCountedTheChangeIsNeverDelivered) {
  constexpr size_t kBlock = 24 * 2352;
  drive_.SetRaisesUnitAttention(true);
  TExtendedRead read;
  ASSERT_EQ(read.Prepare(ReadSetup(2)), TPreparation::Prepared);
  std::vector<uint8_t> pcm(3 * kBlock);
  for (int block = 0; block < 3; ++block)
    ASSERT_EQ(read.Read(pcm.data() + block * kBlock, kBlock, nullptr), kBlock);
  drive_.InsertDisc(MakeAudioDisc({600, 900}, kSerial + 1));

  TDriveOps held_toc = kVirtualDriveTable;
  held_toc.ReadToc = TocHeldAfterTheAnswer;
  {
    std::lock_guard<std::mutex> lock(g_held_toc.mutex);
    g_held_toc.holding = true;
    g_held_toc.waiting = false;
  }
  std::thread title([&] {
    TOpenDrive drive;
    TDiscTOC toc{};
    if (OpenDrive(held_toc, TDriveAddress{"D:"}, drive).Ok()) ReadUsableToc(drive, toc);
    CloseDrive(drive);
  });
  auto release = [&] {
    {
      std::lock_guard<std::mutex> lock(g_held_toc.mutex);
      g_held_toc.holding = false;
    }
    g_held_toc.changed.notify_all();
  };
  {
    std::unique_lock<std::mutex> lock(g_held_toc.mutex);
    EXPECT_TRUE(g_held_toc.changed.wait_for(lock, std::chrono::seconds(60), [] { return g_held_toc.waiting; }));
  }
  EXPECT_FALSE(drive_.UnitAttentionPending()) << "the other request met it";

  const uint64_t waits = SettlingWaits("D:");
  std::vector<uint8_t> next(kBlock);
  std::atomic<bool> returned{false};
  size_t got = 0;
  std::thread rip([&] {
    got = read.Read(next.data(), kBlock, nullptr);
    returned = true;
  });
  EXPECT_TRUE(WaitFor([&] { return returned || SettlingWaits("D:") > waits; }));
  release();
  title.join();
  rip.join();
  EXPECT_EQ(got, kExtendedReadFailed);
  EXPECT_EQ(CheckSectorStream(pcm.data(), pcm.size(), 300), "");
  EXPECT_EQ(read.Read(next.data(), kBlock, nullptr), kExtendedReadFailed) << "and from then on";
}

TEST_F(ExtendedRead, AResetUnderTheReadIsNoDiscChange) {
  drive_.SetRaisesUnitAttention(true);
  TExtendedRead read;
  ASSERT_EQ(read.Prepare(ReadSetup(2)), TPreparation::Prepared);
  drive_.ResetCounts();
  drive_.AddFault(Fault::Sense(RequestKind::ReadCd, 6, 0x29, 0).Nth(5));
  std::vector<uint8_t> pcm = ReadAll(read, 4096);
  EXPECT_EQ(pcm.size(), 1201u * 2352);
  EXPECT_EQ(CheckSectorStream(pcm.data(), pcm.size(), 300), "");
  EXPECT_EQ(drive_.Counts().read_toc, 0u) << "the TOC is read only after a medium change";
}

// Secure mode reads every block twice and takes a sector only when two
// reads agree: a sector the drive gets wrong once, without an error, is
// read again until two reads agree; one wrong every time is never handed
// over. Without it the wrong samples pass, as the drive gave them.
TEST_F(ExtendedRead, SecureModeDeliversOnlySectorsTwoReadsAgreedOn) {
  struct Case {
    const char* what;
    bool secure;
    std::set<uint32_t> wrong_once, wrong_always;
    bool whole;               // the whole track comes, right
    uint32_t reread;          // sectors that needed re-reads
    uint32_t unreadable;      // the sector that never agreed
    uint32_t reads;           // READ CD requests after the trial
  } cases[] = {
      {"a clean disc, secure", true, {}, {}, true, 0, TTrackReader::kNoSector, 2 * 51},
      {"a clean disc, as today", false, {}, {}, true, 0, TTrackReader::kNoSector, 51},
      {"sectors wrong once", true, {400, 1000}, {}, true, 2, TTrackReader::kNoSector, 2 * 51 + 2},
      {"a sector wrong every time", true, {}, {700}, false, 1, 700, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A drive without C2 pointers: each block is compared with a first pass
    // (secure_track_read_test.cpp reads with pointers).
    ReadFlaws flaws;
    flaws.c2 = C2Pointers::None;
    drive_.SetReadFlaws(flaws);
    TExtendedReadSetup setup = ReadSetup(2);
    setup.secure = c.secure;
    setup.read_retries = 4;
    TExtendedRead read;
    ASSERT_EQ(read.Prepare(setup), TPreparation::Prepared);
    drive_.ResetCounts();
    // Misread from here on: the setup's reads met none of them.
    flaws.wrong_once = c.wrong_once;
    flaws.wrong_always = c.wrong_always;
    drive_.SetReadFlaws(flaws);
    size_t last = 0;
    std::vector<uint8_t> pcm = ReadAll(read, 10000, &last);
    EXPECT_EQ(read.SectorsReread(), c.reread);
    EXPECT_EQ(read.UnreadableSector(), c.unreadable);
    if (c.whole) {
      EXPECT_EQ(last, 0u);
      EXPECT_EQ(pcm.size(), 1201u * 2352);
      EXPECT_EQ(CheckSectorStream(pcm.data(), pcm.size(), 300), "");
      EXPECT_EQ(drive_.Counts().read_cd, c.reads);
    } else {
      EXPECT_EQ(last, kExtendedReadFailed);
      EXPECT_EQ(CheckSectorStream(pcm.data(), pcm.size() - pcm.size() % 2352, 300), "");
      EXPECT_LE(pcm.size(), (700u - 300u) * 2352) << "nothing of the block that never agreed";
    }
  }
  // As today, a sector wrong once passes unnoticed: what secure mode is for.
  TExtendedRead plain;
  ASSERT_EQ(plain.Prepare(ReadSetup(2)), TPreparation::Prepared);
  ReadFlaws wrong_once;
  wrong_once.wrong_once = {400};
  drive_.SetReadFlaws(wrong_once);
  std::vector<uint8_t> pcm = ReadAll(plain, 10000);
  EXPECT_NE(CheckSectorStream(pcm.data(), pcm.size(), 300), "");
}

TEST_F(ExtendedRead, TheKillSwitchIsLookedAtBeforeEveryDriveRequest) {
  TDriveOps killing = kVirtualDriveTable;  // outlives the read that uses it
  killing.ReadSectors = ReadThenKill;
  TExtendedRead read;
  TExtendedReadSetup setup = ReadSetup(2);
  setup.read_retries = 50;
  ASSERT_EQ(read.Prepare(setup), TPreparation::Prepared);
  std::vector<uint8_t> pcm(24 * 2352 + 2352);
  volatile int kill = 0;
  ASSERT_EQ(read.Read(pcm.data(), 2352, &kill), 2352u);

  // What the buffer holds is no drive request; the next block would be.
  kill = 1;
  drive_.ResetCounts();
  EXPECT_EQ(read.Read(pcm.data(), pcm.size(), &kill), 23u * 2352);
  EXPECT_EQ(read.Read(pcm.data(), pcm.size(), &kill), 0u);
  EXPECT_EQ(drive_.Counts().Total(), 0u);

  // Between the attempts of a failing block: the switch set while the first
  // attempt ran ends the read after it, with nothing delivered.
  kill = 0;
  setup.drive_ops = &killing;
  ASSERT_EQ(read.Prepare(setup), TPreparation::Prepared);
  drive_.AddFault(Fault(kMediumError).Repeating());
  drive_.ResetCounts();
  g_kill = 0;
  EXPECT_EQ(read.Read(pcm.data(), pcm.size(), &g_kill), 0u);
  EXPECT_EQ(drive_.Counts().read_cd, 1u);
}

TEST_F(ExtendedRead, APrepareThatFailsLeavesNothingOpenAndSaysWhetherAnotherInterfaceMayServe) {
  struct Case {
    const char* what;
    DiscModel disc;
    std::vector<Fault> faults;
    uint32_t track;
    TPreparation preparation;
    bool hung;
  };
  const Case cases[] = {
      {"a track past the last", MakeAudioDisc({300, 75}, kSerial), {}, 3, TPreparation::LeaveAttempts, false},
      {"a data track", MakeEnhancedDisc({300, 75}, 900, kSerial), {}, 3, TPreparation::LeaveAttempts, false},
      {"no disc", DiscModel{}, {}, 1, TPreparation::NextAttempt, false},
      {"a refused TOC", MakeAudioDisc({300}, kSerial),
       {Fault::Transport(RequestKind::ReadToc, drive_error::kIoDevice)}, 1, TPreparation::NextAttempt, false},
      {"a TOC that times out", MakeAudioDisc({300}, kSerial),
       {Fault::Transport(RequestKind::ReadToc, drive_error::kSemTimeout)}, 1, TPreparation::LeaveAttempts, true},
      {"a refused trial read", MakeAudioDisc({300}, kSerial), {Fault::Sense(RequestKind::ReadCd, 5, 0x24, 0).Repeating()},
       1, TPreparation::NextAttempt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetHungDrives();
    drive_.ClearFaults();
    if (c.disc.tracks.empty())
      drive_.EjectDisc();
    else
      drive_.InsertDisc(c.disc);
    for (const Fault& fault : c.faults) drive_.AddFault(fault);
    TExtendedRead read;
    EXPECT_EQ(read.Prepare(ReadSetup(c.track)), c.preparation);
    EXPECT_EQ(IsDriveHung(ReadSetup(c.track).drive_key), c.hung);
    uint8_t frame[4];
    EXPECT_EQ(read.Read(frame, 4, nullptr), kExtendedReadFailed) << "no drive is open";
  }
}

TEST(ExtendedHandles, OnlyLiveHandlesReachTheirReadAndACloseDuringACallWaitsForItsEnd) {
  intptr_t first = AdoptExtendedRead(std::make_unique<TExtendedRead>());
  intptr_t second = AdoptExtendedRead(std::make_unique<TExtendedRead>());
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  EXPECT_NE(first, second);
  for (intptr_t never_given : {intptr_t{0}, intptr_t{-1}, second + 1, reinterpret_cast<intptr_t>(&first)})
    EXPECT_EQ(TBorrowedRead(never_given).get(), nullptr) << never_given;

  {
    TBorrowedRead in_use(first);
    ASSERT_NE(in_use.get(), nullptr);
    EXPECT_EQ(TBorrowedRead(first).get(), nullptr) << "one thread at a time";
    CloseExtendedRead(first);  // from another thread, as Quit would
    EXPECT_EQ(TBorrowedRead(first).get(), nullptr) << "closed for everyone else at once";
    EXPECT_NE(TBorrowedRead(second).get(), nullptr) << "the other handle stays";
    EXPECT_NE(in_use.get(), nullptr) << "the borrower keeps it to the end of its call";
  }
  CloseExtendedRead(first);  // a second close touches nothing
  EXPECT_NE(TBorrowedRead(second).get(), nullptr);

  intptr_t third = AdoptExtendedRead(std::make_unique<TExtendedRead>());
  EXPECT_NE(third, first) << "a closed handle is not given out again";
  CloseAllExtendedReads();
  EXPECT_EQ(TBorrowedRead(second).get(), nullptr);
  EXPECT_EQ(TBorrowedRead(third).get(), nullptr);
}

// The planted fault this guards against: a close that frees the read while
// another thread is inside it. The read must go on with its drive open and
// deliver the disc's samples; the drive closes when that call returns.
TEST_F(ExtendedRead, ACloseFromAnotherThreadLeavesTheReadInProgressWholeUntilItReturns) {
  TDriveOps held = kVirtualDriveTable;  // outlives the read that uses it
  held.ReadSectors = HeldRead;
  held.Close = CountedClose;
  TExtendedReadSetup setup = ReadSetup(2);
  setup.drive_ops = &held;
  auto read = std::make_unique<TExtendedRead>();
  ASSERT_EQ(read->Prepare(setup), TPreparation::Prepared);
  const intptr_t handle = AdoptExtendedRead(std::move(read));
  ASSERT_NE(handle, 0);
  g_drive_closes = 0;
  {
    std::lock_guard<std::mutex> lock(g_held.mutex);
    g_held.holding = true;
  }

  // Past the trial's block, so that the call has to ask the drive.
  std::vector<uint8_t> pcm(30 * 2352);
  size_t got = 0;
  std::thread caller([&] {
    TBorrowedRead borrowed(handle);
    if (borrowed.get()) got = borrowed.get()->Read(pcm.data(), pcm.size(), nullptr);
  });
  {
    std::unique_lock<std::mutex> lock(g_held.mutex);
    ASSERT_TRUE(g_held.changed.wait_for(lock, std::chrono::seconds(10), [] { return g_held.waiting; }));
  }
  CloseExtendedRead(handle);  // this thread, while the caller's read waits in the drive
  EXPECT_EQ(TBorrowedRead(handle).get(), nullptr) << "closed for everyone else at once";
  EXPECT_EQ(g_drive_closes, 0) << "the drive stays open under the read in progress";
  {
    std::lock_guard<std::mutex> lock(g_held.mutex);
    g_held.holding = false;
  }
  g_held.changed.notify_all();
  caller.join();

  EXPECT_EQ(got, pcm.size());
  EXPECT_EQ(CheckSectorStream(pcm.data(), pcm.size(), 300), "");
  EXPECT_EQ(g_drive_closes, 1) << "released as the call returned";
}

}  // namespace
