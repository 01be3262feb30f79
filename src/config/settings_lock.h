// The lock over the settings object's drive records and ASPI device table,
// and over the making and the end of the object itself. The host's thread
// holds it while it changes them; an extended read's caller, on a thread of
// its own, while it copies them. Nothing that waits for a drive runs under it.
#pragma once

#include "common/lock.h"

// Held until the returned hold goes out of scope.
TLockHold LockDriveSettings();
