// The drives' medium-change counts and their requests under way: a change
// that a request under way has met is in the count a reader settles on, a
// settling reader is never kept waiting by requests that started after it,
// and the class driver's count raises the drive's only when it moves. Runs
// under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "device/medium_changes.h"

namespace {

using namespace std::chrono_literals;

// A request that a test holds under way until it lets it end.
class HeldRequest {
 public:
  explicit HeldRequest(const char* drive, bool raises = false)
      : thread_([this, drive, raises] {
          TDriveRequestMark under_way(drive);
          std::unique_lock<std::mutex> lock(mutex_);
          started_ = true;
          changed_.notify_all();
          changed_.wait(lock, [this] { return released_; });
          if (raises) RaiseMediumChangeCount(drive);
        }) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return started_; });
  }
  ~HeldRequest() {
    Release();
    thread_.join();
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  bool released_ = false;
  std::thread thread_;
};

bool WaitFor(const std::function<bool()>& condition) {
  for (auto end = std::chrono::steady_clock::now() + 60s; !condition();) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Requests meet changes and count them while readers settle: every change
// met by a request that had begun before a reader settled is in the count
// the reader gets, however the threads interleave.
TEST(MediumChanges, ASettledCountHoldsEveryChangeMetByARequestUnderWayBeforeIt) {
  constexpr int kRequests = 3, kReaders = 3, kRounds = 3000;
  const uint32_t base = MediumChangeCount("K:");
  std::atomic<uint32_t> changes_met{0};
  std::atomic<int> faults{0};
  std::vector<std::thread> threads;
  for (int r = 0; r < kRequests; ++r)
    threads.emplace_back([&, r] {
      for (int i = 0; i < kRounds; ++i) {
        TDriveRequestMark under_way("K:");
        if ((i + r) % 3 != 0) continue;  // most requests meet no change
        ++changes_met;                    // the drive has answered with the change...
        std::this_thread::yield();        // ...and the request is still on its way back
        RaiseMediumChangeCount("K:");
      }
    });
  for (int r = 0; r < kReaders; ++r)
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        uint32_t met = changes_met.load();
        if (SettledMediumChangeCount("K:") - base < met) ++faults;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(faults.load(), 0);
  EXPECT_EQ(MediumChangeCount("K:") - base, changes_met.load());
}

// A reader waits for the requests under way when it settles, and for no
// request that started later: three rippers always reading never keep it.
// A request of another drive is never waited for.
TEST(MediumChanges, SettlingWaitsOnlyForTheDrivesRequestsUnderWayWhenItBegan) {
  const uint32_t base = MediumChangeCount("L:");
  const uint64_t waits = SettlingWaits("L:");
  HeldRequest other_drive("M:");
  auto first = std::make_unique<HeldRequest>("L:", /*raises=*/true);
  auto settled = std::async(std::launch::async, [] { return SettledMediumChangeCount("L:"); });
  ASSERT_TRUE(WaitFor([&] { return SettlingWaits("L:") > waits; }));
  HeldRequest later("L:");
  EXPECT_EQ(settled.wait_for(0s), std::future_status::timeout) << "waits for the request under way";
  first.reset();  // it counts its change and ends
  ASSERT_EQ(settled.wait_for(60s), std::future_status::ready) << "the later request is not waited for";
  EXPECT_EQ(settled.get(), base + 1);
  EXPECT_EQ(SettledMediumChangeCount("N:"), MediumChangeCount("N:")) << "nothing under way: no wait";
  EXPECT_EQ(SettledMediumChangeCount("not a drive"), 0u);
}

TEST(MediumChanges, TheClassDriversCountRaisesTheDrivesOnlyWhenItMoves) {
  const uint32_t base = MediumChangeCount("P:");
  struct Step {
    uint32_t class_count;
    bool raises;
  } steps[] = {{7, false}, {7, false}, {8, true}, {8, false}, {10, true}, {0, true}};  // the first read only sets where it stands
  uint32_t raised = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.class_count);
    EXPECT_EQ(NoteClassDriverCount("P:", step.class_count), step.raises);
    raised += step.raises;
    EXPECT_EQ(MediumChangeCount("P:") - base, raised);
  }
  EXPECT_FALSE(NoteClassDriverCount("no drive", 1));
}

}  // namespace
