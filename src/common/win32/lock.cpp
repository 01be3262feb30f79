/*
 * Builds the lock and the condition on Windows slim locks, taken exclusively, by using each
 * object's state_ as the system structure.
 */
#include "common/lock.h"

#include <windows.h>

static_assert(sizeof(SRWLOCK) == sizeof(void*), "the lock's state is one SRWLOCK");

void TLock::Enter() { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&state_)); }

void TLock::Leave() { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&state_)); }

static_assert(sizeof(CONDITION_VARIABLE) == sizeof(void*), "the condition's state is one CONDITION_VARIABLE");

// The caller must hold the lock, and holds it again on return. Wakes can be spurious, so recheck
// the awaited state.
void TCondition::Wait(TLock& lock) {
  SleepConditionVariableSRW(reinterpret_cast<PCONDITION_VARIABLE>(&state_), reinterpret_cast<PSRWLOCK>(&lock.state_),
                            INFINITE, 0);
}

void TCondition::WakeAll() { WakeAllConditionVariable(reinterpret_cast<PCONDITION_VARIABLE>(&state_)); }
