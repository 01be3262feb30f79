// Init, Quit and the accessors of the module's two long-lived objects.
#include "host/win32/lifecycle.h"

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/lock.h"
#include "common/shared_state_stamp.h"
#include "common/version.h"
#include "config/win32/configuration_unit.h"
#include "config/win32/settings_holder.h"
#include "host/win32/accuraterip_check.h"
#include "device/win32/cdaspi.h"
#include "host/settings_location.h"
#include "host/win32/album_art_service.h"
#include "host/win32/callbacks.h"
#include "host/win32/extended_info_exports.h"
#include "metadata/win32/disc_metadata.h"
#include "playback/extended_handles.h"
#include "disc/secure_read_report.h"
#include "playback/hung_drives.h"
#include "playback/playback_state.h"

namespace {

constexpr char kClientName[] = "Vantrel plugin for ZovorUruvid";

// Callers on any thread take a reference of their own under g_metadata_lock,
// so Quit never frees the object under a caller that is still using it.
TLock g_metadata_lock;
std::shared_ptr<TDiscMetadata> g_metadata;

// Beside the running program, not beside this module.
std::string HostSettingsFile() {
  std::vector<char> path(32768, '\0');
  DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return "";
  return SettingsFilePath(std::string_view(path.data(), length));
}

}  // namespace

std::shared_ptr<TDiscMetadata> GetDiscMetadata() {
  TLockHold hold(g_metadata_lock);
  return g_metadata;
}

void NotifyTitleUpdate(TDiscMetadata*) {
  HWND host = static_cast<HWND>(ModuleRecord().hMainWindow);
  if (host) PostMessageA(host, WM_USER, 0, kHostRequestUpdateTitle);
}

void NotifyCoverUpdate(const TDiscDescription& disc) { NotifyCoverArrived(ModuleRecord().hMainWindow, disc); }

void HOST_CALL Init() {
  try {
    // A second Init keeps the objects of the first.
    if (!GetDiscMetadata()) {
      auto metadata = std::make_shared<TDiscMetadata>(kClientName, kVersionText);
      metadata->SetOnLookupDone(NotifyTitleUpdate);
      metadata->SetOnCoverArrived(NotifyCoverUpdate);
      {
        TLockHold hold(g_metadata_lock);
        g_metadata = metadata;
      }
      RaiseSharedStateStamp();
      // Made before any other thread can reach it: the ASPI scan may wait.
      auto settings = std::make_unique<TCFG>(metadata.get());
      settings->Load(HostSettingsFile());
      InstallSettings(std::move(settings));
    }
  } catch (...) {
    // Out of memory: the plug-in goes on without what it could not make, and nothing reaches the host.
  }
  ResetPlaybackState();
  // Outside the lock: it asks the host's window, which may answer from its own thread.
  RegisterAlbumArtService(ModuleRecord().hMainWindow);
}

void HOST_CALL Quit() {
  // First: the host must not reach the provider once what it serves from goes.
  DeregisterAlbumArtService();
  ForgetExtendedInfoEdits();
  // Before ASPI goes: their drives may be open through it.
  CloseAllExtendedReads();
  StopAccurateRipChecks();
  try {
    if (std::unique_ptr<TCFG> settings = RemoveSettings()) settings->Save();
  } catch (...) {
    // Out of memory for a key: the settings stay as last saved, and nothing reaches the host.
  }
  {
    TLockHold hold(g_metadata_lock);
    g_metadata.reset();
  }
  RaiseSharedStateStamp();
  ForgetHungDrives();  // a new start tries every drive again
  ForgetRipReports();
  PlaybackState.Tested.drive.clear();
  PlaybackState.CurrentFileName.clear();
  // Released here rather than at unload: freeing a library from DllMain is
  // not safe, and nothing uses ASPI after Quit until settings are made anew.
  UnloadAspi();
}
