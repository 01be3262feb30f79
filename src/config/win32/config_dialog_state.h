// What the configuration dialogs work on. There is one configuration dialog at a
// time: it copies the settings into ConfigTarget as it opens, and the General
// page sets SelectedDrive (a record inside ConfigTarget's Values) before it runs
// the read-options dialog. Their OKs hand the changes on to the settings
// (config/win32/settings_holder.h); the copy itself no other thread sees.
#pragma once

#include "config/settings_values.h"
#include "device/aspi_devices.h"

struct TSettingsDraft {
  TConfigurationValues Values;
  TAspiDeviceTable AspiDevices{};
};

inline TSettingsDraft* ConfigTarget = nullptr;
inline TDrive* SelectedDrive = nullptr;
