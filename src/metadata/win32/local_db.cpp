/*
 * Binds the record layout of local_record.h to cdplayer.ini. The record functions choose the keys,
 * and the lambdas passed to them add the disc's section and make one profile call per key, with
 * nothing cached in between.
 */
#include "metadata/win32/local_db.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "common/common.h"
#include "metadata/local_record.h"

namespace {

constexpr const char* kFileName = "cdplayer.ini";  // no path: the Windows directory's
// Includes the terminating zero, so a longer value is read back cut to 254 characters.
constexpr DWORD kValueBuffer = 255;

std::string ReadValue(const std::string& section, const std::string& key) {
  char value[kValueBuffer] = {};
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "", value, kValueBuffer, kFileName);
  return std::string(value, strnlen(value, kValueBuffer));
}

void WriteValue(const std::string& section, const std::string& key, const std::string& value) {
  WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), kFileName);
}

}  // namespace

std::string LocalDBSection(uint32_t serial) {
  // Eight hex digits and the zero fill this exactly. There is no padding: serial 0x00AB12CD names
  // section AB12CD.
  char text[9];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(serial));
  return text;
}

bool ReadLocalRecord(const TDiscDescription& disc, TDiscNames& names) {
  std::string section = LocalDBSection(disc.DiscSerial);
  return NamesFromLocalRecord(
      disc.TrackCount, [&](const std::string& key) { return ReadValue(section, key); }, names, disc.FirstTrack);
}

void WriteLocalRecord(const TDiscDescription& disc, const TDiscNames& names) {
  std::string section = LocalDBSection(disc.DiscSerial);
  WriteLocalRecordValues(
      disc.TrackCount, names,
      [&](const std::string& key, const std::string& value) { WriteValue(section, key, value); }, disc.FirstTrack);
}
