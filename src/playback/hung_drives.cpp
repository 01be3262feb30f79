/*
 * Holds at most one entry per drive name, with the serial and options it hung with. Marking
 * overwrites that entry, and a query that no longer matches it removes it, so asking can change
 * the list. Every change raises the shared state stamp while the lock is held.
 */
#include "playback/hung_drives.h"

#include <algorithm>
#include <vector>

#include "common/common.h"
#include "common/lock.h"
#include "common/shared_state_stamp.h"

namespace {

TLock g_lock;
std::vector<THungDriveKey> g_hung;  // under g_lock

// Only the name identifies an entry, so "d:" and "D:" share one.
bool SameDrive(const THungDriveKey& a, const THungDriveKey& b) { return AsciiEqualNoCase(a.drive, b.drive); }

}  // namespace

void MarkDriveHung(const THungDriveKey& key) {
  TLockHold guard(g_lock);
  auto it = std::find_if(g_hung.begin(), g_hung.end(), [&](const THungDriveKey& k) { return SameDrive(k, key); });
  if (it != g_hung.end())
    *it = key;
  else
    g_hung.push_back(key);
  RaiseSharedStateStamp();
}

bool IsDriveHung(const THungDriveKey& key) {
  TLockHold guard(g_lock);
  auto it = std::find_if(g_hung.begin(), g_hung.end(), [&](const THungDriveKey& k) { return SameDrive(k, key); });
  if (it == g_hung.end()) return false;
  if (it->serial == key.serial && !DriveOptionsDiffer(it->options, key.options)) return true;
  g_hung.erase(it);  // another disc or other options: worth trying again
  RaiseSharedStateStamp();
  return false;
}

void ForgetHungDrives() {
  TLockHold guard(g_lock);
  g_hung.clear();
  RaiseSharedStateStamp();
}
