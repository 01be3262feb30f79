#include "host/kept_discs.h"

#include <atomic>

#include "common/shared_state_stamp.h"
#include "common/thread_id.h"
#include "device/medium_changes.h"

namespace {

// More threads than hosts ask from at once; the ones past it are not kept.
constexpr unsigned kThreads = 64;
constexpr unsigned kDrives = 26;

struct TKeptEntry {
  bool kept = false;
  uint32_t serial = 0;
  TKeptUnder under;
  TKeptDisc answer;
};

// A cache line or more of its own, so that one thread's writes never slow
// another's reads.
struct alignas(64) TThreadEntries {
  TKeptEntry drives[kDrives];
};

// Which thread owns each row: claimed with its first answer kept, read by
// every call after, freed when the thread ends.
std::atomic<uint32_t> g_owners[kThreads];
TThreadEntries g_rows[kThreads];

int DriveIndex(std::string_view drive) {
  if (drive.size() != 2 || drive[1] != ':') return -1;
  char letter = drive[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return -1;
  return letter - 'A';
}

// The calling thread's row, claimed on its first call when claim is set;
// -1 when it has none, or every row is another thread's.
int RowOfThisThread(bool claim) {
  const uint32_t id = CurrentThreadId();
  for (unsigned probe = 0; probe < kThreads; ++probe) {
    const unsigned row = (id + probe) % kThreads;
    uint32_t owner = g_owners[row].load();
    if (owner == id) return static_cast<int>(row);
    if (claim && owner == 0 && g_owners[row].compare_exchange_strong(owner, id)) return static_cast<int>(row);
  }
  return -1;
}

TKeptEntry* EntryOf(std::string_view drive, bool claim) {
  const int index = DriveIndex(drive);
  if (index < 0) return nullptr;
  const int row = RowOfThisThread(claim);
  return row < 0 ? nullptr : &g_rows[row].drives[index];
}

}  // namespace

TKeptUnder CountsNow(std::string_view drive) {
  TKeptUnder under;
  under.stamp = SharedStateStamp();
  under.change_count = MediumChangeCount(drive);
  return under;
}

const TKeptDisc* KeptDisc(std::string_view drive, uint32_t serial) {
  if (serial == 0) return nullptr;
  const TKeptEntry* entry = EntryOf(drive, false);
  if (!entry || !entry->kept || entry->serial != serial) return nullptr;
  const TKeptUnder now = CountsNow(drive);
  if (now.stamp != entry->under.stamp || now.change_count != entry->under.change_count) return nullptr;
  return &entry->answer;
}

void KeepDisc(std::string_view drive, uint32_t serial, const TKeptUnder& under, const TKeptDisc& answer) {
  TKeptEntry* entry = EntryOf(drive, true);
  if (!entry) return;
  entry->kept = serial != 0 && answer.disc != nullptr;
  entry->serial = serial;
  entry->under = under;
  entry->answer = entry->kept ? answer : TKeptDisc{};
}

void ForgetThisThreadsDiscs() {
  const int row = RowOfThisThread(false);
  if (row < 0) return;
  g_rows[row] = TThreadEntries{};
  g_owners[row] = 0;  // after the row is cleared: its next owner finds it empty
}
