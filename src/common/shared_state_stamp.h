// A count raised after every change to what titles and file info are
// answered from: a drive's published disc, a disc's record, the settings,
// the drives marked hung, the module's objects. A thread that kept an answer
// reads it once to know whether the answer still holds (host/kept_discs.h),
// instead of taking the locks of all those parts again. Portable; any thread.
#pragma once

#include <cstdint>

// Read before the parts are asked, so that a change made meanwhile shows.
uint32_t SharedStateStamp();
// After the change is made, outside or inside the changer's lock alike.
void RaiseSharedStateStamp();
