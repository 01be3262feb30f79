// The shipped plug-in as a player runs it, for tests of whole features: a
// recording host, the device bench with drive D and a settings file of the
// test's choosing. Run the test program from its scratch copy
// (win32/scratch_copy.h), since the settings file lives beside the program.
//
//   PluginSession session;
//   session.drive.InsertDisc(MakeAudioDisc({1500, 1875}));
//   ASSERT_TRUE(session.Start({{"UseCDDB", "1"}, {"CDDBAddress", "127.0.0.1:8880"}}));
//   std::string title = session.Title("D:\\Track01.cda");
//   session.WaitForTitleUpdates(1, 10000);
//   session.Quit();  // also done by the destructor, which then unloads the plug-in
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "virtual_drive.h"
#include "win32/device_bench.h"
#include "win32/plugin_loader.h"
#include "win32/recording_host.h"

using SettingsList = std::vector<std::pair<std::string, std::string>>;

class PluginSession {
 public:
  PluginSession() = default;
  ~PluginSession();
  PluginSession(const PluginSession&) = delete;
  PluginSession& operator=(const PluginSession&) = delete;

  // Writes the settings file (only these keys, and with any CoverArtAddress at
  // a closed loopback port unless they name one), loads the plug-in, attaches
  // the host and the bench, and runs Init.
  bool Start(const SettingsList& settings);
  // GetFileInfo with the host's 2048-byte buffer.
  std::string Title(const char* name, int* length_ms = nullptr);
  // Quit, once.
  void Quit();
  // Quit, then the bench lets go of the module (calls it makes from now on
  // reach the system) and the host calls FreeLibrary. The module stays mapped
  // while a lookup thread still holds it; ModuleGone tells when it has gone.
  void Unload();
  static bool ModuleGone();
  // Waits until the module is gone; false after timeout_ms.
  static bool WaitForModuleGone(DWORD timeout_ms);

  // The host's title-refresh requests posted so far (WM_USER, 0, 243).
  size_t TitleUpdates() const;
  // Waits until at least count were posted; false after timeout_ms.
  bool WaitForTitleUpdates(size_t count, DWORD timeout_ms) const;

  VirtualDrive drive;  // drive D, declared first so that it outlives the bench
  DeviceBench bench;
  RecordingHostOptions host_options;  // for the host that Start makes
  std::string plugin_path = "in_Vantrel.dll";  // what Start loads: beside the program, or this path
  LoadedPlugin plugin;
  std::unique_ptr<RecordingHost> host;

 private:
  bool started_ = false;
};

// A session whose ASPI stand-in completes each request a millisecond later, as
// a real manager answers: the plug-in must wait for it.
std::unique_ptr<PluginSession> SessionWithLaterAspi(const RecordingHostOptions& host_options = {});

// The plug-in's settings file beside the running program.
std::string SettingsFileOfThisProgram();
