// Where the settings file lives: beside the host program, whatever its name.
#pragma once

#include <string>
#include <string_view>

constexpr const char* kSettingsFileName = "ZovorUruvid.ini";

// The settings file path for a host started from exe_path: its directory,
// exactly one backslash, and the file name (C:\Player\Host.exe gives
// C:\Player\ZovorUruvid.ini, X:\Host.exe gives X:\ZovorUruvid.ini). Empty when
// the path has no directory part, so that no file elsewhere is ever used.
std::string SettingsFilePath(std::string_view exe_path);
