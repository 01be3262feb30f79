/*
 * Guards one settings object with one lock: callers get copies of its values, and changes are made
 * in place while the lock is held. A null pointer stands for no settings; readers then return
 * false or a default, and changes do nothing to any record. Writing the file and passing lookup
 * settings on work from copies after the lock is released.
 */
#include "config/win32/settings_holder.h"

#include <utility>

#include "common/lock.h"
#include "common/shared_state_stamp.h"

namespace {

TLock g_lock;
std::unique_ptr<TCFG> g_settings;  // under g_lock

}  // namespace

void InstallSettings(std::unique_ptr<TCFG> settings) {
  TLockHold lock(g_lock);
  g_settings = std::move(settings);
  RaiseSharedStateStamp();
}

std::unique_ptr<TCFG> RemoveSettings() {
  TLockHold lock(g_lock);
  // The move leaves g_settings null, so later calls find no settings until another object is
  // installed.
  std::unique_ptr<TCFG> settings = std::move(g_settings);
  RaiseSharedStateStamp();
  return settings;
}

bool CopySettings(TConfigurationValues& values, TAspiDeviceTable& devices) {
  TLockHold lock(g_lock);
  if (!g_settings) return false;
  values = g_settings->Values;
  devices = g_settings->AspiDevices;
  return true;
}

// Record and device table are copied under one hold of the lock, so they belong to the same
// moment. On false, drive and devices keep what the caller had in them.
bool CopyDriveSettings(const TTrackName& track, TDrive& drive, TAspiDeviceTable& devices) {
  TLockHold lock(g_lock);
  const TDrive* record = g_settings ? g_settings->FindDrive(track) : nullptr;
  if (!record) return false;
  drive = *record;
  devices = g_settings->AspiDevices;
  return true;
}

std::string TitleFormatNow() {
  TLockHold lock(g_lock);
  return g_settings ? g_settings->Values.TitleFormat : std::string(kDefaultTitleFormat);
}

void StoreDriveOptions(const TDrive& drive) {
  TLockHold lock(g_lock);
  if (!g_settings) return;
  TConfigurationValues& values = g_settings->Values;
  // The second bound stops the walk at kMaxDrives whatever DriveCount says. The loop goes on after
  // a match, so records that share a Root all get the new options.
  for (uint32_t i = 0; i < values.DriveCount && i < kMaxDrives; ++i) {
    if (values.Drives[i].Root != drive.Root) continue;
    // What reads found since the dialog copied the record stays the drive's.
    TDriveCapabilities found = values.Drives[i].Capabilities;
    values.Drives[i] = drive;
    values.Drives[i].Capabilities = found;
  }
  RaiseSharedStateStamp();
}

void StorePageSettings(const TConfigurationValues& values) {
  TConfigurationValues lookup;
  TDiscMetadata* metadata = nullptr;
  {
    TLockHold lock(g_lock);
    if (!g_settings) return;
    // The drive records are the read-options dialog's, stored as it closed;
    // a fallback may have changed one since the pages were filled.
    TConfigurationValues& live = g_settings->Values;
    // Taken before the assignment to live, which overwrites the drive records too. lookup is
    // copied only once they are back, so it holds the merged settings.
    const TDrives drives = live.Drives;
    const uint32_t drive_count = live.DriveCount;
    live = values;
    live.Drives = drives;
    live.DriveCount = drive_count;
    lookup = live;
    metadata = g_settings->DiscMetadata;
    RaiseSharedStateStamp();
  }
  // Outside the lock: the disc metadata object takes locks of its own.
  ApplyLookupSettings(lookup, metadata);
}

void KeepFallbackInterface(const TTrackName& track, uint8_t interface_number) {
  TLockHold lock(g_lock);
  TDrive* record = g_settings ? g_settings->FindDrive(track) : nullptr;
  if (record) record->Interface = interface_number;
  RaiseSharedStateStamp();
}

void KeepDriveCapabilities(const TTrackName& track, const TDriveCapabilities& found) {
  TLockHold lock(g_lock);
  TDrive* record = g_settings ? g_settings->FindDrive(track) : nullptr;
  if (record) record->Capabilities = found;
}

void SaveSettings() {
  std::string file_name;
  TConfigurationValues stored;
  TConfigurationValues values;
  {
    TLockHold lock(g_lock);
    if (!g_settings || !g_settings->IsModified()) return;
    file_name = g_settings->FileName;
    // Both sets of values are copied in the same hold as the IsModified check and before
    // StoreSnapshot, so the file is written from one consistent pair even if another thread
    // changes the settings meanwhile.
    stored = g_settings->StoredValues;
    values = g_settings->Values;
    g_settings->StoreSnapshot();
  }
  WriteSettingsFile(file_name, stored, values);
}
