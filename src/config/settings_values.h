// The persisted settings of the plug-in as plain records, and the rules that
// move them to and from the settings file: key names, defaults, conversions,
// the order of reads and writes. The profile functions themselves are handed
// in, so that these rules run the same against the system and in unit tests.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "device/drive_capabilities.h"
#include "device/interfaces.h"
#include "device/toc.h"

constexpr unsigned kMaxDrives = 15;
constexpr uint8_t NoAspiDevice = 255;

constexpr const char* kSettingsSection = "Vantrel Input Plugin";
constexpr const char* kDefaultCDDBAddress = "gnudb.gnudb.org";
constexpr const char* kDefaultTitleFormat = "%1 - %2";
constexpr const char* kDefaultMusicBrainzAddress = "https://musicbrainz.org";
constexpr const char* kDefaultCoverArtAddress = "https://coverartarchive.org";
// Record paths are appended under /accuraterip/.
constexpr const char* kDefaultAccurateRipAddress = "http://www.accuraterip.com";


// The reader thread's priorities the General page offers; the number is
// handed to the system as it is, so no other value may reach it.
constexpr int32_t kLowestPriority = 0;   // "Normal"
constexpr int32_t kHighestPriority = 2;  // "Highest"
constexpr int32_t kDefaultPriority = 1;  // "High"

// Read options of one CD drive. Apart from the limits LoadValues applies,
// values read from a hand-edited file are kept as read, so users of these
// fields must not index tables with them unchecked.
struct TDrive {
  std::string Root;  // "D:\", upper case
  uint8_t Interface = 0;
  uint32_t BufferSize = 0;
  uint8_t DeviceNumber = 0;
  uint8_t CommandStyle = 0;
  uint32_t Speed = 0;
  uint32_t ReadRetries = 0;
  bool IgnoreReadErrors = false;
  // Samples the drive returns its audio late by (negative: early); the
  // extended read delivers track sample k from the drive's k + ReadOffset.
  int32_t ReadOffset = 0;
  // Rips through the extended read deliver only sectors two reads agreed
  // on; playback is never affected.
  bool SecureRead = false;
  // Not a setting: what secure reads found the drive to do, kept while the
  // plug-in runs and never written to the file.
  TDriveCapabilities Capabilities{};
};

using TDrives = std::array<TDrive, kMaxDrives>;

struct TConfigurationValues {
  TDrives Drives;
  uint32_t DriveCount = 0;
  int32_t Priority = 0;
  bool UseCDDB = false;
  bool UseLocalCDDB = false;
  bool UseProxy = false;
  uint8_t Protocol = 0;
  std::string CDDBAddress;
  std::string ProxyAddress;
  std::string TitleFormat;
  bool UseCDText = true;  // names from the disc's CD-Text: one request per disc, no network
  bool UseMusicBrainz = false;
  std::string MusicBrainzAddress;
  // The front cover of the release MusicBrainz named the disc from.
  bool UseCoverArt = true;
  std::string CoverArtAddress;
  // The user's e-mail address, which CDDB servers ask clients to send (the
  // hello's user and host) and MusicBrainz takes as the contact when the
  // project has none; empty: not sent.
  std::string ContactEmail;
  bool DeEmphasis = true;  // play pre-emphasised tracks through the de-emphasis filter
  bool UseAccurateRip = false;  // verify rips through the extended read against AccurateRip
  std::string AccurateRipAddress;
};

// Appends a CD drive with its construction defaults; the k-th drive is paired
// with the k-th ASPI device while there is one. False when the list is full.
bool AddSystemDrive(TConfigurationValues& values, std::string_view root, uint8_t aspi_device_count);

// Reads a profile value: the text of key, or default_text when the key is
// missing (the contract of GetPrivateProfileString).
using ProfileReader = std::function<std::string(const std::string& key, const char* default_text)>;
// Writes a profile value; a null value deletes the key.
using ProfileWriter = std::function<void(const std::string& key, const char* value)>;

// Fills values from the profile: the global keys (a Priority the General
// page does not offer loads as its default), then each listed drive's
// keys; a DeviceNumber without a device becomes 0, an Interface
// or CommandStyle the dialog does not offer the key's default, a BufferSize
// the dialog does not offer the largest offer not above it (1 for 0), and
// ReadRetries is kept within the dialog's 1..100, a ReadOffset beyond
// kMaxReadOffset loads as 0.
void LoadValues(TConfigurationValues& values, uint8_t aspi_device_count, const ProfileReader& read);
// Deletes the keys of the drives in stored, then writes the global keys and
// the keys of the drives in values, so that the machine's drive keys end up
// grouped at the end of the section.
void SaveValues(const TConfigurationValues& stored, const TConfigurationValues& values,
                const ProfileWriter& write);

// True when anything that is saved differs between the two sets.
bool ValuesDiffer(const TConfigurationValues& a, const TConfigurationValues& b);
// True when the read options of two drive records differ (Root aside).
bool DriveOptionsDiffer(const TDrive& a, const TDrive& b);

// The drive record whose Root is the drive ("D:", as a parsed track name
// gives it) and a backslash, or null.
TDrive* FindDriveIn(TConfigurationValues& values, std::string_view drive);

// Decimal text as the settings file holds it: an optional sign and digits,
// within -2147483648 .. 4294967295 so that every 32-bit field, signed or
// unsigned, reads back what was written. False for anything else.
bool ParseSettingNumber(std::string_view text, int64_t& value);
