// What a module can leave behind in the process that unloads it: open
// handles, TLS indexes and committed private memory, counted from outside.
#pragma once

#include <cstddef>

// Wine answers 0 to GetProcessHandleCount, so the open handles are counted by
// asking for the flags of every handle value a small process can have.
unsigned OpenHandleCount();
// TLS indexes that TlsAlloc can still hand out (each is handed back at once).
unsigned FreeTlsIndexes();
// Committed private memory (heaps included), in bytes.
size_t CommittedPrivateBytes();
