/*
 * Keeps one lock for all callers, reachable only through the hold returned here.
 */
#include "config/settings_lock.h"

namespace {

TLock g_lock;

}  // namespace

TLockHold LockDriveSettings() { return TLockHold(g_lock); }
