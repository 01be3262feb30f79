// The plug-in's host callbacks, as stored in the module record. The module
// frame implements all of them (callbacks.cpp, track_titles.cpp, lifecycle.cpp,
// wa_in.cpp) and calls into the parts with what each needs.
#pragma once

#include "host_api/host_records.h"

void HOST_CALL Config(void* parent);
void HOST_CALL About(void* parent);
void HOST_CALL Init();
void HOST_CALL Quit();
void HOST_CALL GetFileInfo(const char* file, char* title, int* length_ms);
int HOST_CALL InfoBox(const char* file, void* parent);
int HOST_CALL IsOurFile(const char* file);
int HOST_CALL Play(const char* file);
void HOST_CALL Pause();
void HOST_CALL UnPause();
int HOST_CALL IsPaused();
void HOST_CALL Stop();
int HOST_CALL GetLength();
int HOST_CALL GetOutputTime();
void HOST_CALL SetOutputTime(int time_ms);
void HOST_CALL SetVolume(int volume);
void HOST_CALL SetPan(int pan);
void HOST_CALL EQSet(int on, char bands[10], int preamp);

// The one module record; the host fills its own fields in it.
In_Module& ModuleRecord();
