// The Info Box callback, not built yet; this file goes when it is.
#include "host/win32/callbacks.h"

int HOST_CALL InfoBox(const char*, void*) { return 0; }
