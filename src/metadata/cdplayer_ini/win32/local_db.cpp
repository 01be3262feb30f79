/*
 * Binds the record rules of local_record.h to the Windows profile functions and the exact-names
 * store. Each operation derives one section name from the disc's serial and uses it for both
 * files. A read may also write, when it finds exact texts that no longer count.
 */
#include "metadata/cdplayer_ini/win32/local_db.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "common/common.h"
#include "common/win32/ansi_text.h"
#include "metadata/cdplayer_ini/local_record.h"
#include "metadata/win32/exact_names_store.h"

namespace {

constexpr const char* kFileName = "cdplayer.ini";  // no path: the Windows directory's
// One more than kMaxLocalValueBytes, for the terminating null.
constexpr DWORD kValueBuffer = 255;

std::string ReadValue(const std::string& section, const std::string& key) {
  char value[kValueBuffer] = {};
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "", value, kValueBuffer, kFileName);
  return std::string(value, strnlen(value, kValueBuffer));
}

bool WriteValue(const std::string& section, const std::string& key, const std::string& value) {
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), kFileName) != 0;
}

// cdplayer.ini holds the system's ANSI code page.
TAnsiCodec AnsiCodec() {
  TAnsiCodec codec;
  codec.CodePage = GetACP();
  codec.Encode = [](std::string_view utf8) { return AnsiFromUtf8(utf8, kMaxLocalValueBytes); };
  codec.Decode = [](std::string_view ansi, uint32_t code_page) { return Utf8FromCodePage(ansi, code_page); };
  return codec;
}

}  // namespace

std::string LocalDBSection(uint32_t serial) {
  // Eight hexadecimal digits and the null. Leading zeros are not written: serial 0x00AB12CD gives
  // "AB12CD".
  char text[9];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(serial));
  return text;
}

bool ReadLocalRecord(const TDiscDescription& disc, TDiscNames& names) {
  std::string section = LocalDBSection(disc.DiscSerial);
  TExactReadOutcome outcome;
  bool named = NamesFromLocalRecords(
      disc.TrackCount, [&](const std::string& key) { return ReadValue(section, key); }, ReadExactRecord(section),
      AnsiCodec(), names, outcome, disc.FirstTrack);
  // The result does not depend on this write: names is already settled, and stale texts left
  // behind are detected again at the next read.
  if (outcome.Stale) WriteExactRecord(section, outcome.Kept);
  return named;
}

bool WriteLocalRecord(const TDiscDescription& disc, const TDiscNames& names) {
  std::string section = LocalDBSection(disc.DiscSerial);
  TLocalRecords records = LocalRecordsOfNames(disc.TrackCount, names, AnsiCodec(), disc.FirstTrack);
  bool written = true;
  // WriteValue stands before written in the condition, so one failed key does not keep the later
  // ones from being written.
  for (const auto& [key, value] : records.Ini) written = WriteValue(section, key, value) && written;
  return WriteExactRecord(section, records.Exact) && written;
}

bool ForgetLocalDBRecord(uint32_t serial) {
  std::string section = LocalDBSection(serial);
  // A null key name deletes the whole section. The exact record is cleared even when this fails.
  bool removed = WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, kFileName) != 0;
  return WriteExactRecord(section, {}) && removed;
}
