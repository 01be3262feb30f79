// The plug-in's one settings object between Init and Quit. The frame makes and
// loads it at Init on the host's thread, before any other thread can reach it
// (its ASPI scan may wait for seconds), installs it here, and takes it back at
// Quit. In between, every thread reaches it through these functions alone:
// each holds the settings lock for a copy or for a change of a few fields, and
// none hands out a reference into the object. Nothing that waits for a drive,
// the network, a file or the user runs under the lock, and no other lock is
// taken under it.
#pragma once

#include <cstdint>
#include <memory>

#include "config/settings_values.h"
#include "config/win32/configuration_unit.h"
#include "device/aspi_devices.h"
#include "disc/locator.h"

// Init: the object becomes the one every part reaches.
void InstallSettings(std::unique_ptr<TCFG> settings);
// Quit: the object taken back, for the caller to save and end; null when none.
std::unique_ptr<TCFG> RemoveSettings();

// Copies of the live settings and the ASPI device table. False when there are
// no settings (before Init, after Quit) or, for a drive, when it has no record.
bool CopySettings(TConfigurationValues& values, TAspiDeviceTable& devices);
bool CopyDriveSettings(const TTrackName& track, TDrive& drive, TAspiDeviceTable& devices);
// The template titles are made with: the settings' own, the default one when
// there are no settings.
std::string TitleFormatNow();

// The configuration dialog's changes: one drive's read options (the record of
// the same Root), and what its pages show (everything but the drive records),
// which then goes on to the disc metadata object.
void StoreDriveOptions(const TDrive& drive);
void StorePageSettings(const TConfigurationValues& values);
// Playback's one change: the interface a fallback started the track's drive
// through is kept for the drive.
void KeepFallbackInterface(const TTrackName& track, uint8_t interface_number);
// A secure read's finding: what the drive was found to do stays with its
// record until Quit, so that later reads do not ask the drive again.
void KeepDriveCapabilities(const TTrackName& track, const TDriveCapabilities& found);
// Writes the settings file when something changed since it was loaded or last
// written.
void SaveSettings();
