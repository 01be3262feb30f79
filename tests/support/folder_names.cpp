/*
 * Collects a folder's entry names and sorts them, because directory iteration promises no order; a
 * failed open yields an empty list.
 */
#include "folder_names.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "utf8_files.h"

std::vector<std::string> NamesInFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(PathOfUtf8(folder), error))
    names.push_back(entry.path().filename().u8string());
  std::sort(names.begin(), names.end());
  return names;
}
