#include "common/lock.h"

#include <windows.h>

static_assert(sizeof(SRWLOCK) == sizeof(void*), "the lock's state is one SRWLOCK");

void TLock::Enter() { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&state_)); }

void TLock::Leave() { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&state_)); }
