// The calling thread's number: the system's thread id in the Windows build,
// a number of the thread's own natively. Never 0; no two threads that run at
// the same time share one, though a thread that ended may pass its number on.
#pragma once

#include <cstdint>

uint32_t CurrentThreadId();
