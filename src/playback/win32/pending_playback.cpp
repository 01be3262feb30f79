// Playback callbacks not built yet; each fails safely. This file goes when they are.
#include "host/win32/callbacks.h"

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
