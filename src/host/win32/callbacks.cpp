// The host's callbacks that a part answers: the frame hands each part what it
// needs (a copy of the settings, the disc metadata object, the host's
// record). Config, About and InfoBox keep anything their dialogs throw from
// reaching the host.
#include "host/win32/callbacks.h"

#include <windows.h>

#include <memory>
#include <string>

#include "common/version.h"
#include "config/win32/about_unit.h"
#include "config/win32/config_dialog.h"
#include "config/win32/config_dialog_state.h"
#include "config/win32/settings_holder.h"
#include "disc/drive_discs.h"
#include "disc/locator.h"
#include "disc/secure_read_report.h"
#include "host/win32/lifecycle.h"
#include "host/win32/track_titles.h"
#include "metadata/win32/info_unit.h"
#include "playback/win32/play_start.h"
#include "playback/win32/transport_controls.h"

namespace {

constexpr const char* kHostName = "ZovorUruvid";

}  // namespace

void HOST_CALL Config(void* parent) {
  try {
    TSettingsDraft draft;
    if (!CopySettings(draft.Values, draft.AspiDevices)) return;
    ShowConfigDialog(static_cast<HWND>(parent), draft);
    SaveSettings();
  } catch (...) {
    // Out of memory for a copy of the settings: nothing may reach the host.
  }
}

void HOST_CALL About(void* parent) {
  try {
    ShowAboutBox(static_cast<HWND>(parent), kHostName, kVersionText);
  } catch (...) {
    // Out of memory for two short lines: no box, and nothing may reach the host.
  }
}

int HOST_CALL InfoBox(const char* file, void* parent) {
  try {
    const TTrackName track = ParseTrackName(file ? file : "");
    // The disc last seen in the track's drive; the box asks the drive nothing.
    TDiscRef disc = DiscInDrive(track.drive);
    if (!disc) disc = std::make_shared<const TDriveDisc>();
    // Held for as long as the box is open, whatever Quit does meanwhile.
    std::shared_ptr<TDiscMetadata> metadata = GetDiscMetadata();
    TSecureReadReport rip;
    std::string rip_text;
    if (LastRipReport(track.drive, disc->Serial, track.track, rip)) rip_text = "Last rip: " + SecureReadSummary(rip);
    ShowInfoBox(static_cast<HWND>(parent), track, metadata.get(), disc->Toc, disc->Description, rip_text);
  } catch (...) {
    // Out of memory for a name: no box, and nothing may reach the host.
  }
  return 0;
}

int HOST_CALL Play(const char* file) {
  try {
    const TTrackName track = ParseTrackName(file ? file : "");
    if (!TakePlayRequest(track)) return -1;
    // The track hidden before track 1 plays only on a disc whose pregap holds audio.
    TDiscRef disc;
    if (track.hidden_track && FindTrackOnDisc(track, disc) != TTrackOnDisc::OnDisc) return -1;
    return PlayTrack(ModuleRecord(), track);
  } catch (...) {
    return -2;  // out of memory for a name or the settings: playback fails, and nothing reaches the host
  }
}

// The transport controls allocate nothing; they are kept from the host all the same.
void HOST_CALL Pause() {
  try {
    PausePlayback(ModuleRecord());
  } catch (...) {
  }
}

void HOST_CALL UnPause() {
  try {
    UnPausePlayback(ModuleRecord());
  } catch (...) {
  }
}

int HOST_CALL IsPaused() { return IsPlaybackPaused() ? -1 : 0; }

void HOST_CALL Stop() {
  try {
    StopPlayback(ModuleRecord());
  } catch (...) {
  }
}

int HOST_CALL GetLength() { return PlaybackLengthMs(); }

int HOST_CALL GetOutputTime() { return ModuleRecord().outMod->GetOutputTime(); }

void HOST_CALL SetOutputTime(int time_ms) {
  try {
    SeekPlayback(ModuleRecord(), time_ms);
  } catch (...) {
  }
}

void HOST_CALL SetVolume(int volume) { ModuleRecord().outMod->SetVolume(volume); }

void HOST_CALL SetPan(int pan) { ModuleRecord().outMod->SetPan(pan); }
