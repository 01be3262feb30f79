// The settings object: every drive's read options, the reader priority, the
// CDDB settings and the title template, with the table of ASPI CD devices.
// Built from the system's drive list, loaded once from the settings file,
// written back by Save only when something changed. The module frame makes
// the plug-in's one at Init and hands it to config/win32/settings_holder.h,
// through which the parts reach it.
#pragma once

#include <string>
#include <string_view>

#include "config/settings_values.h"
#include "device/aspi_devices.h"
#include "disc/locator.h"

class TDiscMetadata;

class TCFG {
 public:
  // Create: enumerates the ASPI CD devices, lists the system's CD drives and
  // pairs them with those devices. metadata receives the CDDB settings; it
  // is not owned and may be null.
  explicit TCFG(TDiscMetadata* metadata);
  TCFG(const TCFG&) = delete;
  TCFG& operator=(const TCFG&) = delete;

  // Reads the settings file once; later calls do nothing.
  void Load(const std::string& file_name);
  // Writes the settings file when IsModified.
  void Save();
  bool IsModified() const;
  void StoreSnapshot();
  void ApplyCDDBSettings();
  // The record of the track's drive inside Values, or null. It stays valid
  // for the object's life.
  TDrive* FindDrive(const TTrackName& track);

  std::string FileName;  // empty until Load
  TDiscMetadata* DiscMetadata;
  TConfigurationValues Values;        // the live settings
  TConfigurationValues StoredValues;  // as last loaded or saved
  TAspiDeviceTable AspiDevices{};     // filled once at construction, never saved
};

// The lookup settings of values to the disc metadata object (null: none).
void ApplyLookupSettings(const TConfigurationValues& values, TDiscMetadata* metadata);
// Deletes the drive keys of stored and writes values into the settings file.
void WriteSettingsFile(const std::string& file_name, const TConfigurationValues& stored,
                       const TConfigurationValues& values);
