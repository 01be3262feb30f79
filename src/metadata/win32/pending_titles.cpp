// Title and Info Box callbacks not built yet; this file goes when they are.
#include <cstring>

#include "host/win32/callbacks.h"

void HOST_CALL GetFileInfo(const char*, char* title, int* length_ms) {
  if (title) std::strcpy(title, "File not found");
  if (length_ms) *length_ms = 0;
}

int HOST_CALL InfoBox(const char*, void*) { return 0; }
