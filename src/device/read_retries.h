// How many times a read is attempted for a drive's ReadRetries setting: the
// setting itself, and once for any value below 1.
#pragma once

inline unsigned ReadAttempts(int read_retries) {
  return read_retries < 1 ? 1u : static_cast<unsigned>(read_retries);
}
