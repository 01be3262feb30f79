/*
 * Builds the settings from the system's CD drives, fills them from the settings file through the
 * Windows profile functions and writes them back when they differ from the last snapshot. The
 * constructor lists the drives first, because Load reads options for the drives already in Values.
 * StoredValues is both what IsModified compares with and the list of old drive keys the writer
 * deletes, so it is renewed only after a load or a write. The free functions take plain values and
 * need no TCFG.
 */
#include "config/win32/configuration_unit.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "device/win32/discovery.h"
#include "metadata/win32/disc_metadata.h"

namespace {

constexpr DWORD kDriveStringsSize = 8192;
constexpr DWORD kValueBufferSize = 255;  // so a value reads back as at most 254 characters

// The system's CD drives in the order it lists them (drive-letter order); past
// the fifteenth they are not kept.
void ListCDDrives(TConfigurationValues& values, uint8_t aspi_device_count) {
  std::vector<char> roots(kDriveStringsSize, '\0');
  DWORD length = GetLogicalDriveStringsA(kDriveStringsSize, roots.data());
  // The call returns 0 on failure and the size it needs when the buffer is too small; in both
  // cases there is no list to walk.
  if (length == 0 || length >= kDriveStringsSize) return;
  const char* end = roots.data() + length;
  // The roots follow one another, each with its own zero: "C:\" takes four bytes, so the next root
  // starts at offset 4.
  for (const char* root = roots.data(); root < end && *root; root += strnlen(root, end - root) + 1) {
    if (GetDriveTypeA(root) != DRIVE_CDROM) continue;
    if (!AddSystemDrive(values, root, aspi_device_count)) break;
  }
}

}  // namespace

TCFG::TCFG(TDiscMetadata* metadata) : DiscMetadata(metadata) {
  EnumerateAspiDevices(AspiDevices);
  ListCDDrives(Values, AspiDevices.AspiDeviceCount);
  StoreSnapshot();
}

void TCFG::Load(const std::string& file_name) {
  // FileName also marks that loading has been done. An empty file_name loads the defaults and
  // leaves the mark unset, so a later call can still read a file.
  if (!FileName.empty()) return;
  FileName = file_name;
  LoadValues(Values, AspiDevices.AspiDeviceCount, [this](const std::string& key, const char* default_text) {
    if (FileName.empty()) return std::string(default_text);
    char text[kValueBufferSize] = {};
    GetPrivateProfileStringA(kSettingsSection, key.c_str(), default_text, text, kValueBufferSize,
                             FileName.c_str());
    return std::string(text, strnlen(text, kValueBufferSize - 1));
  });
  ApplyCDDBSettings();
  // Taken after LoadValues has corrected what it read, so a correction alone does not make the
  // settings count as modified.
  StoreSnapshot();
}

void TCFG::Save() {
  // Before a file name is known IsModified is false, so nothing is written.
  if (!IsModified()) return;
  WriteSettingsFile(FileName, StoredValues, Values);
  StoreSnapshot();
}

bool TCFG::IsModified() const { return !FileName.empty() && ValuesDiffer(Values, StoredValues); }

void TCFG::StoreSnapshot() { StoredValues = Values; }

void TCFG::ApplyCDDBSettings() { ApplyLookupSettings(Values, DiscMetadata); }

TDrive* TCFG::FindDrive(const TTrackName& track) { return FindDriveIn(Values, track.drive); }

void ApplyLookupSettings(const TConfigurationValues& values, TDiscMetadata* metadata) {
  if (!metadata) return;
  metadata->SetUseCDDB(values.UseCDDB);
  metadata->SetUseLocalCDDB(values.UseLocalCDDB);
  metadata->SetUseCDText(values.UseCDText);
  metadata->SetUseMusicBrainz(values.UseMusicBrainz);
  metadata->SetUseCoverArt(values.UseCoverArt);
  TLookupServers servers;
  servers.Protocol = values.Protocol;
  servers.CDDBAddress = values.CDDBAddress;
  servers.UseProxy = values.UseProxy;
  servers.ProxyAddress = values.ProxyAddress;
  servers.MusicBrainzAddress = values.MusicBrainzAddress;
  servers.CoverArtAddress = values.CoverArtAddress;
  servers.ContactEmail = values.ContactEmail;
  metadata->SetServers(servers);
}

void WriteSettingsFile(const std::string& file_name, const TConfigurationValues& stored,
                       const TConfigurationValues& values) {
  SaveValues(stored, values, [&file_name](const std::string& key, const char* value) {
    WritePrivateProfileStringA(kSettingsSection, key.c_str(), value, file_name.c_str());
  });
}
