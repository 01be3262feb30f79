#include "playback/extended_handles.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "common/lock.h"

namespace {

struct TEntry {
  intptr_t handle = 0;
  std::unique_ptr<TExtendedRead> read;
  bool borrowed = false;
  bool closed = false;  // no longer live; released when its borrower returns it
};

// Closing a drive that no request uses is a quick system call, so reads are
// released under the lock.
TLock g_lock;
std::vector<TEntry> g_entries;  // under g_lock
intptr_t g_last_handle = 0;     // under g_lock

std::vector<TEntry>::iterator FindLive(intptr_t handle) {
  return std::find_if(g_entries.begin(), g_entries.end(),
                      [handle](const TEntry& entry) { return entry.handle == handle && !entry.closed; });
}

// The next number after the last one given, past 0 and the negative ones.
intptr_t NextHandle() {
  for (;;) {
    g_last_handle = g_last_handle == INTPTR_MAX ? 1 : g_last_handle + 1;
    bool taken = std::any_of(g_entries.begin(), g_entries.end(),
                             [](const TEntry& entry) { return entry.handle == g_last_handle; });
    if (!taken) return g_last_handle;
  }
}

}  // namespace

intptr_t AdoptExtendedRead(std::unique_ptr<TExtendedRead> read) {
  if (!read) return 0;
  TLockHold guard(g_lock);
  TEntry entry;
  entry.handle = NextHandle();
  entry.read = std::move(read);
  try {
    g_entries.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    return 0;  // the read is released with the entry
  }
  return g_entries.back().handle;
}

TBorrowedRead::TBorrowedRead(intptr_t handle) : handle_(handle) {
  TLockHold guard(g_lock);
  auto it = FindLive(handle);
  if (it == g_entries.end() || it->borrowed) return;
  it->borrowed = true;
  read_ = it->read.get();
}

TBorrowedRead::~TBorrowedRead() {
  if (!read_) return;
  TLockHold guard(g_lock);
  auto it = std::find_if(g_entries.begin(), g_entries.end(),
                         [this](const TEntry& entry) { return entry.handle == handle_; });
  if (it == g_entries.end()) return;
  it->borrowed = false;
  if (it->closed) g_entries.erase(it);
}

void CloseExtendedRead(intptr_t handle) {
  TLockHold guard(g_lock);
  auto it = FindLive(handle);
  if (it == g_entries.end()) return;
  if (it->borrowed)
    it->closed = true;
  else
    g_entries.erase(it);
}

void CloseAllExtendedReads() {
  TLockHold guard(g_lock);
  for (auto it = g_entries.begin(); it != g_entries.end();) {
    if (it->borrowed) {
      it->closed = true;
      ++it;
    } else {
      it = g_entries.erase(it);
    }
  }
}
