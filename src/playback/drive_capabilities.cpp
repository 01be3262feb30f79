/*
 * Keeps one record per key in a map behind a single lock. Records are copied in and out, so no
 * caller holds a reference into the map after the lock is released.
 */
#include "playback/drive_capabilities.h"

#include <map>

#include "common/lock.h"

namespace {

TLock g_lock;
std::map<std::string, TDriveCapabilities> g_known;  // under g_lock

}  // namespace

bool KnownCapabilities(const std::string& key, TDriveCapabilities& capabilities) {
  TLockHold guard(g_lock);
  auto found = g_known.find(key);
  // A miss leaves the caller's capabilities untouched.
  if (found == g_known.end()) return false;
  capabilities = found->second;
  return true;
}

void KeepCapabilities(const std::string& key, const TDriveCapabilities& capabilities) {
  TLockHold guard(g_lock);
  g_known[key] = capabilities;
}

void ForgetDriveCapabilities() {
  TLockHold guard(g_lock);
  g_known.clear();
}
