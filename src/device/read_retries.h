// How many times a read is attempted, and for how long the play setup's
// retries may hold the host's thread.
#pragma once

#include <cstdint>

// The drive's ReadRetries setting, and once for any value below 1.
inline unsigned ReadAttempts(int read_retries) {
  return read_retries < 1 ? 1u : static_cast<unsigned>(read_retries);
}

// The play setup retries on the host's thread, which must never hold the
// player for long whatever the settings say: no attempt starts once this
// long has passed since the first one began.
constexpr uint32_t kHostRetryTimeLimitMs = 3000;

// Whether another attempt follows `made` attempts out of `attempts` when the
// first one began elapsed_ms ago.
inline bool HostMayRetry(unsigned made, unsigned attempts, uint32_t elapsed_ms) {
  return made < attempts && elapsed_ms < kHostRetryTimeLimitMs;
}
