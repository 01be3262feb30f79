/*
 * Cuts at the last backslash only; a path written with forward slashes alone gives an empty
 * result.
 */
#include "host/settings_location.h"

std::string SettingsFilePath(std::string_view exe_path) {
  size_t slash = exe_path.rfind('\\');
  if (slash == std::string_view::npos) return "";
  return std::string(exe_path.substr(0, slash)) + "\\" + kSettingsFileName;
}
