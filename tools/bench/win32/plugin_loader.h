// Loads the shipped in_Vantrel.dll, from beside the running program or from the
// path given, and hands out its module record, as a host player would.
#pragma once

#include <windows.h>

#include "host_api/host_records.h"

struct LoadedPlugin {
  HMODULE module = nullptr;
  In_Module* record = nullptr;
};

// Empty on failure (DLL missing or export absent).
LoadedPlugin LoadPlugin(const char* path = "in_Vantrel.dll");
void UnloadPlugin(LoadedPlugin& plugin);
