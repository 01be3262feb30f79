/*
 * Turns UTF-8 names into paths the platform can open; a failed conversion gives an empty path, for
 * which OpenUtf8File returns null without trying.
 */
#include "utf8_files.h"

std::filesystem::path PathOfUtf8(const std::string& utf8) {
  try {
    return std::filesystem::u8path(utf8);
  } catch (const std::exception&) {
    return {};
  }
}

std::FILE* OpenUtf8File(const std::string& utf8, const char* mode) {
  const std::filesystem::path path = PathOfUtf8(utf8);
  if (path.empty()) return nullptr;
#ifdef _WIN32
  return _wfopen(path.c_str(), PathOfUtf8(mode).c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}
