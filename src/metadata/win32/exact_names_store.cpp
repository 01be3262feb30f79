#include "metadata/win32/exact_names_store.h"

#include <windows.h>

#include "common/lock.h"
#include "metadata/win32/whole_file.h"

namespace {

constexpr wchar_t kFileName[] = L"disc-names.txt";
// Far beyond what the store writes (kMaxExactNamesFileBytes); a bigger file is not ours to rewrite.
constexpr size_t kMaxFileBytes = 64u << 20;
constexpr char kHeader[] =
    "; Vantrel: the exact names of discs, in UTF-8, beside cdplayer.ini. A section per disc, named\r\n"
    "; as in cdplayer.ini; \"<key>.ini\" is the text written into cdplayer.ini with the name.\r\n";

TLock file_lock;

}  // namespace

std::wstring ExactNamesFilePath() {
  std::wstring folder = PluginDataFolder();
  return folder.empty() ? std::wstring() : folder + L"\\" + kFileName;
}

TExactValues ReadExactRecord(const std::string& section) {
  std::wstring path = ExactNamesFilePath();
  if (path.empty()) return {};
  TLockHold hold(file_lock);
  std::string text;
  if (ReadWholeFile(path, kMaxFileBytes, text) != TFileRead::Read) return {};
  return ExactSectionValues(text, section);
}

bool WriteExactRecord(const std::string& section, const TExactValues& values) {
  std::wstring path = ExactNamesFilePath();
  if (path.empty()) return false;
  TLockHold hold(file_lock);
  std::string text;
  TFileRead read = ReadWholeFile(path, kMaxFileBytes, text);
  if (read == TFileRead::Failed) return false;
  if (read == TFileRead::Missing) {
    if (values.empty()) return true;
    text = kHeader;
  }
  std::string written = WithExactSection(text, section, values);
  // A full file keeps what it has: the names stay in cdplayer.ini, in its code page only.
  if (written.size() > kMaxExactNamesFileBytes && written.size() >= text.size()) return false;
  return ReplaceWholeFile(path, written);
}
