#include "metadata/win32/exact_names_store.h"

#include <windows.h>

#include <vector>

#include "common/lock.h"

namespace {

constexpr wchar_t kFolder[] = L"Vantrel";
constexpr wchar_t kFileName[] = L"disc-names.txt";
// Far beyond what names of thousands of discs take; a bigger file is not ours to rewrite.
constexpr DWORD kMaxFileBytes = 64u << 20;
constexpr char kHeader[] =
    "; Vantrel: the exact names of discs, in UTF-8, beside cdplayer.ini. A section per disc, named\r\n"
    "; as in cdplayer.ini; \"<key>.ini\" is the text written into cdplayer.ini with the name.\r\n";

TLock file_lock;

std::wstring EnvironmentValue(const wchar_t* name) {
  std::vector<wchar_t> value(32768, L'\0');
  DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  if (length == 0 || length >= value.size()) return std::wstring();
  return std::wstring(value.data(), length);
}

std::wstring FolderPath() {
  std::wstring app_data = EnvironmentValue(L"APPDATA");
  if (!app_data.empty()) return app_data + L"\\" + kFolder;
  wchar_t windows[MAX_PATH] = {};
  UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(windows, length) : std::wstring();
}

enum class TRead { Missing, Read, Failed };

TRead ReadFileText(const std::wstring& path, std::string& text) {
  text.clear();
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TRead::Missing : TRead::Failed;
  }
  TRead result = TRead::Failed;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) && size.QuadPart <= kMaxFileBytes) {
    text.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (text.empty() || (ReadFile(file, &text[0], static_cast<DWORD>(text.size()), &got, nullptr) &&
                         got == text.size()))
      result = TRead::Read;
  }
  CloseHandle(file);
  return result;
}

bool WriteWholeFile(const std::wstring& path, const std::string& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool done = (text.empty() || (WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                                written == text.size())) &&
              FlushFileBuffers(file);
  CloseHandle(file);
  if (!done) DeleteFileW(path.c_str());
  return done;
}

}  // namespace

std::wstring ExactNamesFilePath() {
  std::wstring folder = FolderPath();
  return folder.empty() ? std::wstring() : folder + L"\\" + kFileName;
}

TExactValues ReadExactRecord(const std::string& section) {
  std::wstring path = ExactNamesFilePath();
  if (path.empty()) return {};
  TLockHold hold(file_lock);
  std::string text;
  if (ReadFileText(path, text) != TRead::Read) return {};
  return ExactSectionValues(text, section);
}

bool WriteExactRecord(const std::string& section, const TExactValues& values) {
  std::wstring path = ExactNamesFilePath();
  if (path.empty()) return false;
  TLockHold hold(file_lock);
  std::string text;
  TRead read = ReadFileText(path, text);
  if (read == TRead::Failed) return false;
  if (read == TRead::Missing) {
    if (values.empty()) return true;
    CreateDirectoryW(FolderPath().c_str(), nullptr);  // an APPDATA folder of its own, once
    text = kHeader;
  }
  std::wstring fresh = path + L".new";
  if (!WriteWholeFile(fresh, WithExactSection(text, section, values))) return false;
  if (MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  DeleteFileW(fresh.c_str());
  return false;
}
