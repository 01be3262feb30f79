// Init, Quit and the accessors of the module's two long-lived objects.
#include "host/win32/lifecycle.h"

#include <windows.h>

#include <memory>
#include <vector>

#include "common/version.h"
#include "config/hung_drives.h"
#include "config/settings_lock.h"
#include "config/win32/configuration_unit.h"
#include "device/win32/cdaspi.h"
#include "host/settings_location.h"
#include "host/win32/callbacks.h"
#include "host/win32/extended_info_exports.h"
#include "metadata/win32/cddb_info.h"
#include "playback/extended_handles.h"
#include "playback/playback_state.h"

namespace {

constexpr char kClientName[] = "Vantrel plugin for ZovorUruvid";

// Made, ended and linked to g_cddb_info under LockDriveSettings: an extended
// read copies the drive records on other threads.
std::unique_ptr<TCFG> g_settings;
std::unique_ptr<TCDDBInfo> g_cddb_info;

// Beside the running program, not beside this module.
std::string HostSettingsFile() {
  std::vector<char> path(32768, '\0');
  DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return "";
  return SettingsFilePath(std::string_view(path.data(), length));
}

// Under LockDriveSettings.
TCFG& SettingsLocked() {
  if (!g_settings) {
    g_settings = std::make_unique<TCFG>(g_cddb_info.get());
    g_settings->Load(HostSettingsFile());
  }
  return *g_settings;
}

}  // namespace

TCFG& GetConfiguration() {
  TLockHold lock = LockDriveSettings();
  return SettingsLocked();
}

bool SnapshotDriveSettings(const TTrackName& track, TDrive& drive, TAspiDeviceTable& devices) {
  TLockHold lock = LockDriveSettings();
  TCFG& settings = SettingsLocked();
  const TDrive* record = settings.FindDrive(track);
  if (!record) return false;
  drive = *record;
  devices = settings.AspiDevices;
  return true;
}

TCDDBInfo* GetCDDBInfo() { return g_cddb_info.get(); }

void NotifyTitleUpdate(TCDDBInfo*) {
  HWND host = static_cast<HWND>(ModuleRecord().hMainWindow);
  if (host) PostMessageA(host, WM_USER, 0, kHostRequestUpdateTitle);
}

void HOST_CALL Init() {
  // A second Init keeps the object the settings already point to.
  TLockHold lock = LockDriveSettings();
  if (!g_cddb_info) {
    g_cddb_info = std::make_unique<TCDDBInfo>(kClientName, kVersionText);
    g_cddb_info->SetOnLookupDone(NotifyTitleUpdate);
    // A host may have asked for titles, and so made the settings, before Init.
    if (g_settings) g_settings->SetCDDBInfo(g_cddb_info.get());
  }
  ResetPlaybackState();
}

void HOST_CALL Quit() {
  ForgetExtendedInfoEdits();
  // Before ASPI goes: their drives may be open through it.
  CloseAllExtendedReads();
  {
    TLockHold lock = LockDriveSettings();
    if (g_settings) {
      g_settings->Save();
      g_settings.reset();
    }
    g_cddb_info.reset();
  }
  ForgetHungDrives();  // a new start tries every drive again
  PlaybackState.TestedDrive.clear();
  PlaybackState.CurrentFileName.clear();
  // Released here rather than at unload: freeing a library from DllMain is
  // not safe, and nothing uses ASPI after Quit until settings are made anew.
  UnloadAspi();
}
