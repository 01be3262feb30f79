#include "metadata/cdplayer_ini/win32/local_db.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "common/common.h"
#include "common/win32/ansi_text.h"
#include "metadata/cdplayer_ini/local_record.h"

namespace {

constexpr const char* kFileName = "cdplayer.ini";  // no path: the Windows directory's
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
  char text[9];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(serial));
  return text;
}

// The names are the ANSI code page's text as they go into cdplayer.ini.
TAnsiCodec AnsiCodec() {
  TAnsiCodec codec;
  codec.CodePage = GetACP();
  codec.Encode = [](std::string_view text) { return CutAnsiText(text, kMaxLocalValueBytes); };
  codec.Decode = [](std::string_view text, uint32_t) { return std::string(text); };
  return codec;
}

bool ReadLocalRecord(const TDiscDescription& disc, TDiscNames& names) {
  std::string section = LocalDBSection(disc.DiscSerial);
  TExactReadOutcome outcome;
  return NamesFromLocalRecords(
      disc.TrackCount, [&](const std::string& key) { return ReadValue(section, key); }, {}, AnsiCodec(), names,
      outcome, disc.FirstTrack);
}

void WriteLocalRecord(const TDiscDescription& disc, const TDiscNames& names) {
  std::string section = LocalDBSection(disc.DiscSerial);
  for (const auto& [key, value] : LocalRecordsOfNames(disc.TrackCount, names, AnsiCodec(), disc.FirstTrack).Ini)
    WriteValue(section, key, value);
}
