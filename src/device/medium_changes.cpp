#include "device/medium_changes.h"

#include <atomic>

#include "common/lock.h"
#include "device/read_retry.h"

// The requests of one drive under way, oldest first: they join at the newer
// end as they start, so the oldest is the one with the lowest serial.
struct TDriveRequests {
  TLock lock;
  TCondition ended;  // a request left the list; under lock
  uint64_t started = 0;
  TDriveRequestMark* oldest = nullptr;
  TDriveRequestMark* newest = nullptr;
  unsigned waiting = 0;  // callers of SettledMediumChangeCount in their wait
  uint64_t waits = 0;
};

namespace {

constexpr uint8_t kAscMediumMayHaveChanged = 0x28;
// Set in a class driver count once one was read for the drive.
constexpr uint64_t kClassCountRead = uint64_t{1} << 32;

std::atomic<uint32_t> g_counts[26];
std::atomic<uint64_t> g_class_counts[26];
TDriveRequests g_requests[26];

int LetterIndex(std::string_view drive) {
  if (drive.size() != 2 || drive[1] != ':') return -1;
  char letter = drive[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return -1;
  return letter - 'A';
}

std::atomic<uint32_t>* CountOf(std::string_view drive) {
  int index = LetterIndex(drive);
  return index < 0 ? nullptr : &g_counts[index];
}

TDriveRequests* RequestsOf(std::string_view drive) {
  int index = LetterIndex(drive);
  return index < 0 ? nullptr : &g_requests[index];
}

}  // namespace

uint32_t MediumChangeCount(std::string_view drive) {
  std::atomic<uint32_t>* count = CountOf(drive);
  return count ? count->load() : 0;
}

void RaiseMediumChangeCount(std::string_view drive) {
  if (std::atomic<uint32_t>* count = CountOf(drive)) ++*count;
}

bool IsMediumChange(const TDriveOutcome& outcome) {
  if (outcome.result == TDriveResult::SystemError) return outcome.system_error == kErrorMediaChanged;
  return outcome.result == TDriveResult::Sense && outcome.sense_key == kSenseUnitAttention &&
         outcome.asc == kAscMediumMayHaveChanged;
}

bool NoteClassDriverCount(std::string_view drive, uint32_t class_count) {
  int index = LetterIndex(drive);
  if (index < 0) return false;
  // Two threads that read the same new count raise the drive's once.
  uint64_t last = g_class_counts[index].exchange(kClassCountRead | class_count);
  if (!(last & kClassCountRead) || static_cast<uint32_t>(last) == class_count) return false;
  RaiseMediumChangeCount(drive);
  return true;
}

TDriveRequestMark::TDriveRequestMark(std::string_view drive) : requests_(RequestsOf(drive)) {
  if (!requests_) return;
  TLockHold hold(requests_->lock);
  serial_ = ++requests_->started;
  older_ = requests_->newest;
  if (older_)
    older_->newer_ = this;
  else
    requests_->oldest = this;
  requests_->newest = this;
}

TDriveRequestMark::~TDriveRequestMark() {
  if (!requests_) return;
  TLockHold hold(requests_->lock);
  if (older_)
    older_->newer_ = newer_;
  else
    requests_->oldest = newer_;
  if (newer_)
    newer_->older_ = older_;
  else
    requests_->newest = older_;
  if (requests_->waiting > 0) requests_->ended.WakeAll();
}

uint32_t SettledMediumChangeCount(std::string_view drive) {
  if (TDriveRequests* requests = RequestsOf(drive)) {
    TLockHold hold(requests->lock);
    const uint64_t last = requests->started;
    if (requests->oldest && requests->oldest->serial_ <= last) {
      ++requests->waits;
      ++requests->waiting;
      while (requests->oldest && requests->oldest->serial_ <= last) requests->ended.Wait(requests->lock);
      --requests->waiting;
    }
  }
  // Every request that ended raised the count before it left the list.
  return MediumChangeCount(drive);
}

uint64_t SettlingWaits(std::string_view drive) {
  TDriveRequests* requests = RequestsOf(drive);
  if (!requests) return 0;
  TLockHold hold(requests->lock);
  return requests->waits;
}
