// The disc in each drive: published whole, kept by whoever took it, read
// again after a medium change, and read once when threads meet a new disc
// together. Portable, so that the concurrent cases also run under the
// thread sanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "device/medium_changes.h"
#include "disc/drive_discs.h"
#include "disc_model.h"

namespace {

TDiscTOC TocOf(const std::vector<uint32_t>& track_sectors) {
  TDiscTOC toc{};
  BuildTocResponse(MakeAudioDisc(track_sectors), true, 1, toc);
  return toc;
}

class DriveDiscs : public ::testing::Test {
 protected:
  void SetUp() override { ForgetDriveDiscs(); }
  void TearDown() override { ForgetDriveDiscs(); }

  // A read that counts itself and gives the TOC of the disc "in the drive".
  TTocRead Reader(const TDiscTOC& toc) {
    return [this, toc](TDiscTOC& out, uint32_t&) {
      ++reads_;
      out = toc;
      return TDriveOutcome{};
    };
  }

  std::atomic<int> reads_{0};
};

TEST_F(DriveDiscs, ADiscIsReadOnceWhileItsSerialAndTheDrivesChangeCountStay) {
  const TDiscTOC first = TocOf({300, 600}), second = TocOf({900});
  TDriveOutcome outcome;
  TDiscRef disc = ProbeDrive("E:", 0x1234, Reader(first), outcome);
  ASSERT_TRUE(disc);
  EXPECT_EQ(disc->Serial, 0x1234u);
  EXPECT_EQ(disc->Description.TrackCount, 2u);
  EXPECT_EQ(disc->Description.DiscSerial, 0x1234u);
  EXPECT_EQ(ProbeDrive("E:", 0x1234, Reader(first), outcome), disc);
  EXPECT_EQ(reads_, 1);
  EXPECT_FALSE(DiscInDrive("F:")) << "each drive has its own";

  struct Case {
    const char* what;
    uint32_t serial_before;
    uint32_t serial;
    bool medium_change;
    bool read_again;
  } cases[] = {
      {"another serial", 0x1234, 0x5678, false, false},
      {"a disc without serial is read every time", 0, 0, false, false},
      {"a medium change under the same serial", 0x5678, 0x5678, true, false},
      {"a read asked for again", 0x5678, 0x5678, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeDrive("E:", c.serial_before, Reader(first), outcome, true);
    reads_ = 0;
    if (c.medium_change) RaiseMediumChangeCount("E:");
    TDiscRef before = DiscInDrive("E:");
    TDiscRef now = ProbeDrive("E:", c.serial, Reader(second), outcome, c.read_again);
    EXPECT_EQ(reads_, 1);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->Description.TrackCount, 1u);
    EXPECT_EQ(DiscInDrive("E:"), now);
    EXPECT_EQ(before->Description.TrackCount, 2u) << "the disc taken before stays as it was";
  }

  // A reader that read the same tracks again after a change confirms its
  // disc: no probe reads it once more.
  TDiscRef kept = ProbeDrive("E:", 0x9999, Reader(first), outcome, true);
  RaiseMediumChangeCount("E:");
  ConfirmDisc("E:", kept, MediumChangeCount("E:"));
  reads_ = 0;
  EXPECT_EQ(ProbeDrive("E:", 0x9999, Reader(first), outcome), kept);
  EXPECT_EQ(reads_, 0);
  EXPECT_EQ(KnownChangeCount("E:", kept), MediumChangeCount("E:"));
  EXPECT_EQ(KnownChangeCount("E:", disc), disc->ChangeCount) << "a disc no longer published";
}

// A read that meets the change itself has the new disc's TOC; a change
// another request met while it ran may have come after its answer.
TEST_F(DriveDiscs, AReadIsCurrentAfterTheChangeItMetButNotAfterOneAnotherMetMeanwhile) {
  const TDiscTOC toc = TocOf({300});
  for (bool met_by_the_read : {true, false}) {
    SCOPED_TRACE(met_by_the_read ? "met by the read" : "met by another request");
    TTocRead meeting = [&](TDiscTOC& out, uint32_t& changes_met) {
      RaiseMediumChangeCount("J:");
      if (met_by_the_read) ++changes_met;
      out = toc;
      return TDriveOutcome{};
    };
    TDriveOutcome outcome;
    ProbeDrive("J:", 7, meeting, outcome, true);
    reads_ = 0;
    ProbeDrive("J:", 7, Reader(toc), outcome);
    EXPECT_EQ(reads_, met_by_the_read ? 0 : 1);
  }
}

TEST_F(DriveDiscs, AFailedReadLeavesThePublishedDiscAndSaysWhy) {
  TDriveOutcome outcome;
  TDiscRef disc = ProbeDrive("E:", 1, Reader(TocOf({300})), outcome);
  TTocRead failing = [](TDiscTOC&, uint32_t&) { return TDriveOutcome::System(21); };
  EXPECT_FALSE(ProbeDrive("E:", 2, failing, outcome));
  EXPECT_EQ(outcome.system_error, 21u);
  EXPECT_EQ(DiscInDrive("E:"), disc);
  EXPECT_TRUE(ProbeDrive("E:", 1, failing, outcome)) << "the disc before is still in the drive";
  EXPECT_TRUE(outcome.Ok()) << "no read was needed";
}

// Threads that meet a new disc together: the first reads it, the others
// wait for that read and take its result, whether it succeeds or fails.
TEST_F(DriveDiscs, ThreadsThatMeetANewDiscTogetherMakeOneRead) {
  for (bool succeeds : {true, false}) {
    SCOPED_TRACE(succeeds ? "a read that succeeds" : "a read that fails");
    ForgetDriveDiscs();
    reads_ = 0;
    std::atomic<bool> release{false};
    const TDiscTOC toc = TocOf({300, 450});
    TTocRead slow = [&](TDiscTOC& out, uint32_t&) {
      ++reads_;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      out = toc;
      return succeeds ? TDriveOutcome{} : TDriveOutcome::System(21);
    };
    constexpr int kThreads = 6;
    std::vector<TDiscRef> found(kThreads);
    std::vector<TDriveOutcome> outcomes(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&, i] { found[i] = ProbeDrive("G:", 0xABCD, slow, outcomes[i]); });
    while (reads_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the others meet the read under way
    release = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(reads_, 1);
    for (int i = 0; i < kThreads; ++i) {
      EXPECT_EQ(found[i], found[0]);
      EXPECT_EQ(outcomes[i].Ok(), succeeds);
    }
    EXPECT_EQ(found[0] != nullptr, succeeds);
  }
}

// Readers keep the disc they took while other threads probe and replace it.
TEST_F(DriveDiscs, ReadersKeepTheirDiscWhileOthersReplaceIt) {
  const TDiscTOC tocs[2] = {TocOf({300}), TocOf({300, 600})};
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    for (uint32_t serial = 1; !stop; ++serial) {
      TDriveOutcome outcome;
      ProbeDrive("H:", serial, Reader(tocs[serial % 2]), outcome);
      if (serial % 3 == 0) RaiseMediumChangeCount("H:");
    }
  });
  std::vector<std::thread> readers;
  std::atomic<int> mismatches{0};
  for (int i = 0; i < 3; ++i)
    readers.emplace_back([&] {
      for (int n = 0; n < 2000; ++n) {
        TDiscRef disc = DiscInDrive("H:");
        if (!disc) continue;
        unsigned tracks = disc->Description.TrackCount;
        std::this_thread::yield();
        if (disc->Toc.LastTrack != tracks || disc->Description.DiscSerial != disc->Serial) ++mismatches;
      }
    });
  for (std::thread& reader : readers) reader.join();
  stop = true;
  swapper.join();
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
