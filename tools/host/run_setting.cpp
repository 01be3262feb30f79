/*
 * Reads plug-in settings from the settings file and overrides one for as long as a RunSetting
 * lives. The constructor saves the old value before it writes the new one, and the destructor
 * writes the old one back.
 */
#include "run_setting.h"

#include <windows.h>

#include "config/settings_values.h"
#include "win32/plugin_session.h"

namespace {

// Returned as the default text, it tells a key that is missing from one that is present but empty.
constexpr char kMissing[] = "\x01missing";

}  // namespace

std::string SignedOffset(int offset) { return offset > 0 ? "+" + std::to_string(offset) : std::to_string(offset); }

std::string ToolSetting(const char* key, const char* default_text) {
  char text[1024] = {};
  GetPrivateProfileStringA(kSettingsSection, key, default_text, text, sizeof text, SettingsFileOfThisProgram().c_str());
  return text;
}

RunSetting::RunSetting(std::string key, const std::string& value)
    : file_(SettingsFileOfThisProgram()), key_(std::move(key)) {
  char old[1024] = {};
  GetPrivateProfileStringA(kSettingsSection, key_.c_str(), kMissing, old, sizeof old, file_.c_str());
  had_value_ = std::string(old) != kMissing;
  old_value_ = old;
  WritePrivateProfileStringA(kSettingsSection, key_.c_str(), value.c_str(), file_.c_str());
}

RunSetting::~RunSetting() {
  // A null value makes Windows delete the key, which an empty string would not do.
  WritePrivateProfileStringA(kSettingsSection, key_.c_str(), had_value_ ? old_value_.c_str() : nullptr,
                             file_.c_str());
}
