/*
 * Reads and writes disc records in cdplayer.ini through the Windows profile functions, with the
 * disc's serial as the section name. WriteLocalRecord clears the record before filling it, so no
 * old key survives. The same section name also finds the disc's entry in the store of exact names.
 */
#include "win32/local_disc_db.h"

#include <windows.h>

#include <cstdio>

#include "metadata/cdplayer_ini/win32/local_db.h"
#include "metadata/win32/exact_names_store.h"

namespace {

// Given without a path, so the profile functions look in the Windows directory.
constexpr char kLocalDB[] = "cdplayer.ini";

}  // namespace

std::string LocalSectionOf(uint32_t serial) {
  // Room for the eight digits of a 32-bit serial and the closing null.
  char text[9];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(serial));
  return text;
}

std::vector<std::string> LocalRecord(uint32_t serial) {
  std::vector<char> buffer(1 << 16, '\0');
  DWORD length = GetPrivateProfileSectionA(LocalSectionOf(serial).c_str(), buffer.data(),
                                           static_cast<DWORD>(buffer.size()), kLocalDB);
  std::vector<std::string> lines;
  // The lines lie one after another, each closed by a null, so the step is the line's length plus
  // one.
  for (DWORD i = 0; i < length && buffer[i] != '\0'; i += static_cast<DWORD>(lines.back().size()) + 1)
    lines.push_back(buffer.data() + i);
  return lines;
}

void WriteLocalRecord(uint32_t serial, const std::vector<std::pair<std::string, std::string>>& keys) {
  ForgetLocalRecord(serial);
  std::string section = LocalSectionOf(serial);
  for (const auto& [key, value] : keys)
    WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), kLocalDB);
}

void ForgetLocalRecord(uint32_t serial) { ForgetLocalDBRecord(serial); }

std::vector<std::string> ExactRecord(uint32_t serial) {
  std::vector<std::string> lines;
  for (const auto& [key, value] : ReadExactRecord(LocalSectionOf(serial))) lines.push_back(key + "=" + value);
  return lines;
}
