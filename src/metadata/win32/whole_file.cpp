/*
 * Reads and replaces whole files through Win32 calls, and finds the folder they belong in. A
 * replacement goes through WriteNewFile into path plus ".new", which is then moved over the old
 * name, so a failure at either step costs only the new file. That side name is fixed, so two
 * writers of one path must not overlap.
 */
#include "metadata/win32/whole_file.h"

#include <windows.h>

#include <vector>

namespace {

constexpr wchar_t kFolder[] = L"Vantrel";

std::wstring EnvironmentValue(const wchar_t* name) {
  // 32768 characters is the longest value Windows allows, its terminator included, so one call is
  // enough.
  std::vector<wchar_t> value(32768, L'\0');
  DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  // Zero covers an unset and an empty variable alike; a length at or above the buffer's size would
  // be the size needed, with nothing usable in the buffer.
  if (length == 0 || length >= value.size()) return std::wstring();
  return std::wstring(value.data(), length);
}

bool WriteNewFile(const std::wstring& path, const std::string& bytes) {
  // CREATE_ALWAYS empties a leftover of an interrupted write, so old bytes cannot trail the new
  // ones.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // Empty content skips WriteFile but is still flushed. The flush comes before the caller's move,
  // so the final name is not given to data still waiting in the cache.
  bool done = (bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                                 written == bytes.size())) &&
              FlushFileBuffers(file);
  CloseHandle(file);
  if (!done) DeleteFileW(path.c_str());
  return done;
}

}  // namespace

std::wstring PluginDataFolder() {
  std::wstring app_data = EnvironmentValue(L"APPDATA");
  if (!app_data.empty()) return app_data + L"\\" + kFolder;
  wchar_t windows[MAX_PATH] = {};
  UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(windows, length) : std::wstring();
}

TFileRead ReadWholeFile(const std::wstring& path, size_t max_bytes, std::string& bytes) {
  bytes.clear();
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TFileRead::Missing : TFileRead::Failed;
  }
  TFileRead result = TFileRead::Failed;
  LARGE_INTEGER size{};
  // A file over the limit leaves the result at Failed before anything is allocated.
  if (GetFileSizeEx(file, &size) && static_cast<unsigned long long>(size.QuadPart) <= max_bytes) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    // A short read counts as failed; an empty file is Read with no bytes.
    if (bytes.empty() || (ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr) &&
                          got == bytes.size()))
      result = TFileRead::Read;
  }
  CloseHandle(file);
  if (result != TFileRead::Read) bytes.clear();
  return result;
}

bool ReplaceWholeFile(const std::wstring& path, const std::string& bytes) {
  // The result is ignored because the call also fails when the folder already exists.
  CreateDirectoryW(PluginDataFolder().c_str(), nullptr);  // an APPDATA folder of its own, once
  std::wstring fresh = path + L".new";
  if (!WriteNewFile(fresh, bytes)) return false;
  if (MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  DeleteFileW(fresh.c_str());
  return false;
}
