/*
 * Numbers each thread from 1 upward at its first call.
 */
#include "common/thread_id.h"

#include <atomic>

uint32_t CurrentThreadId() {
  static std::atomic<uint32_t> next{1};
  thread_local const uint32_t id = next++;
  return id;
}
