#include "win32/file_info_client.h"

#include <algorithm>
#include <vector>

#include "common/win32/ansi_text.h"

namespace {

constexpr size_t kGuardUnits = 16;
constexpr wchar_t kWideGuard = 0xBEEF;
constexpr char kNarrowGuard = '\x5A';

template <typename Function>
void Find(HMODULE module, const char* name, Function& function) {
  function = module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// Calls get with a guarded buffer; the value up to its terminator.
template <typename Char, typename Get>
std::optional<std::basic_string<Char>> GuardedGet(Get get, size_t dest_length, Char guard, size_t& overruns) {
  std::vector<Char> buffer(dest_length + kGuardUnits, guard);
  int handled = get(buffer.data());
  if (std::any_of(buffer.begin() + static_cast<std::ptrdiff_t>(dest_length), buffer.end(),
                  [guard](Char unit) { return unit != guard; }))
    ++overruns;
  if (!handled) return std::nullopt;
  auto end = std::find(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(dest_length), Char{0});
  if (end == buffer.begin() + static_cast<std::ptrdiff_t>(dest_length)) {
    ++overruns;
    return std::basic_string<Char>();
  }
  return std::basic_string<Char>(buffer.begin(), end);
}

}  // namespace

const char* const kExtendedInfoFields[20] = {
    "type",  "family", "length",   "title", "artist",    "album",   "albumartist", "track",         "disc",
    "year",  "genre",  "composer", "isrc",  "publisher", "bitrate", "lossless",    "samplerate",    "bitspersample",
    "channels", "formatinformation",
};

FileInfoClient::FileInfoClient(HMODULE plugin) {
  Find(plugin, kExportGetExtendedFileInfoW, get_w);
  Find(plugin, kExportGetExtendedFileInfo, get_a);
  Find(plugin, kExportSetExtendedFileInfoW, set_w);
  Find(plugin, kExportSetExtendedFileInfo, set_a);
  Find(plugin, kExportWriteExtendedFileInfo, write);
}

std::optional<std::wstring> FileInfoClient::GetW(const wchar_t* file, const char* field, size_t dest_length) {
  return GuardedGet<wchar_t>([&](wchar_t* dest) { return get_w(file, field, dest, dest_length); }, dest_length,
                             kWideGuard, overruns);
}

std::optional<std::string> FileInfoClient::GetA(const char* file, const char* field, size_t dest_length) {
  return GuardedGet<char>([&](char* dest) { return get_a(file, field, dest, dest_length); }, dest_length,
                          kNarrowGuard, overruns);
}

std::optional<std::string> FileInfoClient::GetUtf8(const wchar_t* file, const char* field, size_t dest_length) {
  std::optional<std::wstring> value = GetW(file, field, dest_length);
  if (!value) return std::nullopt;
  return Utf8FromWide(*value);
}
