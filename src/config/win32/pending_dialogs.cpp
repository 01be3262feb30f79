// Dialog callbacks not built yet; this file goes when they are.
#include "host/win32/callbacks.h"

void HOST_CALL Config(void*) {}
