// Callbacks whose behaviour is not built yet. Each fails safely: nothing
// plays, no title is invented. A callback moves out of this file to its own
// unit when it is built.
#include <cstring>

#include "host/win32/callbacks.h"

void HOST_CALL Config(void*) {}
void HOST_CALL About(void*) {}
void HOST_CALL Init() {}
void HOST_CALL Quit() {}

void HOST_CALL GetFileInfo(const char*, char* title, int* length_ms) {
  if (title) std::strcpy(title, "File not found");
  if (length_ms) *length_ms = 0;
}

int HOST_CALL InfoBox(const char*, void*) { return 0; }
int HOST_CALL Play(const char*) { return -2; }
void HOST_CALL Pause() {}
void HOST_CALL UnPause() {}
int HOST_CALL IsPaused() { return 0; }
void HOST_CALL Stop() {}
int HOST_CALL GetLength() { return 0; }
int HOST_CALL GetOutputTime() { return 0; }
void HOST_CALL SetOutputTime(int) {}
void HOST_CALL SetVolume(int) {}
void HOST_CALL SetPan(int) {}
