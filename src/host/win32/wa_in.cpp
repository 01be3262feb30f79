// The input-module record and the callbacks that belong to the module frame.
#include "common/version.h"
#include "disc/locator.h"
#include "host/win32/callbacks.h"

namespace {

In_Module MakeRecord() {
  In_Module m{};
  m.version = 0x100;
  m.description = "Vantrel " VANTREL_VERSION " (x86)";
  m.FileExtensions = "CDA\0Compact Disc Digital Audio (*.CDA)\0";  // the literal's own NUL ends the list
  m.is_seekable = -1;
  m.UsesOutputPlug = -1;
  return m;
}

In_Module g_module = MakeRecord();

}  // namespace

In_Module& ModuleRecord() { return g_module; }

int HOST_CALL IsOurFile(const char* file) {
  try {
    return ClaimsFile(file ? file : "") ? -1 : 0;
  } catch (...) {
    return 0;  // out of memory for the name: another plug-in may take it
  }
}

void HOST_CALL EQSet(int, char[10], int) {}

// Fills in the callbacks before handing the record over. A repeated call returns the same record
// and rewrites just these pointers, so fields the host has set, such as its window handle,
// survive.
extern "C" __declspec(dllexport) In_Module* winampGetInModule2() {
  In_Module& m = g_module;
  m.Config = Config;
  m.About = About;
  m.Init = Init;
  m.Quit = Quit;
  m.GetFileInfo = GetFileInfo;
  m.InfoBox = InfoBox;
  m.IsOurFile = IsOurFile;
  m.Play = Play;
  m.Pause = Pause;
  m.UnPause = UnPause;
  m.IsPaused = IsPaused;
  m.Stop = Stop;
  m.GetLength = GetLength;
  m.GetOutputTime = GetOutputTime;
  m.SetOutputTime = SetOutputTime;
  m.SetVolume = SetVolume;
  m.SetPan = SetPan;
  m.EQSet = EQSet;
  return &m;
}
