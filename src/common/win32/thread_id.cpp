/*
 * Passes on the system's id for the calling thread unchanged.
 */
#include "common/thread_id.h"

#include <windows.h>

uint32_t CurrentThreadId() { return GetCurrentThreadId(); }
