#include "config/settings_lock.h"

namespace {

std::mutex g_lock;

}  // namespace

std::unique_lock<std::mutex> LockDriveSettings() { return std::unique_lock<std::mutex>(g_lock); }
