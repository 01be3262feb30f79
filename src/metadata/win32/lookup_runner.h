// Runs a lookup's work on a thread of its own, for results of any kind: the
// work gets the lookup's ticket (disc_store.h) and hands back what it finds
// through the ticket's gate, which takes it only while the lookup is current.
// The thread is one of network_thread.h, which keeps the module loaded until
// its very last act. Nobody waits for the thread: cancelling is the
// ticket's, and the work notices it between waits.
// Any thread may start one.
#pragma once

#include <functional>

#include "metadata/disc_store.h"

using TLookupWork = std::function<void(const TLookupTicket& ticket)>;

// Starts work on a new thread. Once work returns (or throws), a ticket that
// delivered nothing ends NotFound. False when no thread can be made: the
// lookup then ends NotFound at once, and work is never run.
bool RunLookup(const TLookupTicket& ticket, TLookupWork work);
