// Answers a thread keeps for itself: they hold while nothing they were found
// from changes, every change of those parts ends them, and no thread is ever
// handed another's. Built with ThreadSanitizer, which fails the run on any
// data race.
#include "host/kept_discs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "common/shared_state_stamp.h"
#include "device/medium_changes.h"
#include "metadata/disc_store.h"
#include "playback/hung_drives.h"

namespace {

TKeptDisc AnswerWithSerial(uint32_t serial) {
  auto disc = std::make_shared<TDriveDisc>();
  disc->Serial = serial;
  auto record = std::make_shared<TDiscRecord>();
  record->Disc.DiscSerial = serial;
  return {disc, record, "%1 - %2"};
}

void Keep(const char* drive, uint32_t serial) { KeepDisc(drive, serial, CountsNow(drive), AnswerWithSerial(serial)); }

TEST(KeptDiscs, AnAnswerHoldsUntilWhatItWasFoundFromChanges) {
  Keep("K:", 0x11);
  const TKeptDisc* kept = KeptDisc("K:", 0x11);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->disc->Serial, 0x11u);
  EXPECT_EQ(KeptDisc("k:", 0x11), kept) << "the letter in either case";
  EXPECT_FALSE(KeptDisc("K:", 0x22)) << "another disc in the drive";
  EXPECT_FALSE(KeptDisc("L:", 0x11)) << "each drive has its own";

  auto store = TDiscStore::Make();
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"a medium change", [] { RaiseMediumChangeCount("K:"); }},
      {"a disc published for a drive", [] { PublishToc("M:", TDiscTOC{}, 5, 0); }},
      {"the drives' discs forgotten", [] { ForgetDriveDiscs(); }},
      {"a disc described", [&] { store->Describe(AnswerWithSerial(7).record->Disc); }},
      {"a record changed", [&] { store->Change(AnswerWithSerial(7).record->Disc, [](TDiscRecord& r) { r.DiscID = 1; }); }},
      {"a drive marked hung", [] { MarkDriveHung({"M:", 5, TDrive{}}); }},
      {"the hung drives forgotten", [] { ForgetHungDrives(); }},
  };
  for (const Case& c : cases) {
    Keep("K:", 0x11);
    ASSERT_TRUE(KeptDisc("K:", 0x11)) << c.what;
    c.change();
    EXPECT_FALSE(KeptDisc("K:", 0x11)) << c.what;
  }
  KeepDisc("K:", 0, CountsNow("K:"), AnswerWithSerial(0));
  EXPECT_FALSE(KeptDisc("K:", 0)) << "a disc without a serial is never kept";
  const TKeptUnder before = CountsNow("K:");
  RaiseSharedStateStamp();
  KeepDisc("K:", 0x11, before, AnswerWithSerial(0x11));
  EXPECT_FALSE(KeptDisc("K:", 0x11)) << "an answer found across a change";
}

// Each thread keeps answers of its own serial and reads them back while
// others do the same and the stamp moves under them.
TEST(KeptDiscs, ThreadsNeverSeeEachOthersAnswers) {
  constexpr uint32_t kThreads = 6;
  std::atomic<bool> stop{false};
  std::atomic<int> foreign{0}, hits{0};
  std::thread changer([&] {
    while (!stop) {
      RaiseSharedStateStamp();
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  std::vector<std::thread> threads;
  for (uint32_t t = 1; t <= kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int n = 0; n < 3000; ++n) {
        const TKeptDisc* kept = KeptDisc("N:", t);
        if (!kept) {
          Keep("N:", t);
          continue;
        }
        ++hits;
        if (kept->disc->Serial != t || kept->record->Disc.DiscSerial != t) ++foreign;
      }
      ForgetThisThreadsDiscs();  // as the module does when a thread ends
    });
  for (std::thread& thread : threads) thread.join();
  stop = true;
  changer.join();
  EXPECT_EQ(foreign, 0);
  EXPECT_GT(hits, 0) << "some answers held between changes";
}

// Threads that come and go, more of them than the table has rows: each
// that forgets as it ends leaves its row to the next.
TEST(KeptDiscs, AThreadThatEndsLeavesItsRowToAnother) {
  for (uint32_t t = 1; t <= 200; ++t) {
    bool kept = false;
    std::thread passing([&] {
      Keep("P:", t);
      kept = KeptDisc("P:", t) != nullptr;
      ForgetThisThreadsDiscs();
      EXPECT_FALSE(KeptDisc("P:", t)) << t;
    });
    passing.join();
    ASSERT_TRUE(kept) << "thread " << t << " found no row";
  }
}

}  // namespace
