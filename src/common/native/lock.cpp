/*
 * Forwards locking and waiting to the standard library.
 */
#include "common/lock.h"

void TLock::Enter() { mutex_.lock(); }

void TLock::Leave() { mutex_.unlock(); }

void TCondition::Wait(TLock& lock) {
  // Adopts the mutex the caller already holds; relocking it would be undefined.
  std::unique_lock<std::mutex> held(lock.mutex_, std::adopt_lock);
  condition_.wait(held);
  held.release();  // the caller's hold leaves it
}

void TCondition::WakeAll() { condition_.notify_all(); }
