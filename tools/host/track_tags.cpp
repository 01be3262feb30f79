#include "track_tags.h"

#include <cstdio>
#include <optional>
#include <string>

#include "common/win32/ansi_text.h"
#include "track_list.h"
#include "win32/file_info_client.h"

namespace {

void PrintValue(const char* field, const std::string& value) {
  std::string shown;
  for (char c : value) shown += c == '\n' ? std::string("\n") + std::string(20, ' ') : std::string(1, c);
  std::printf("  %-17s %s\n", field, shown.c_str());
}

}  // namespace

bool PrintTrackTags(RecordingHost& host, HMODULE plugin, char letter, int track, DWORD title_wait_ms) {
  FileInfoClient client(plugin);
  const std::wstring file = WideFromUtf8(TrackFileName(letter, track));
  std::printf("%s\n", TrackFileName(letter, track).c_str());
  if (!client.get_w) {
    std::printf("  no extended file info\n");
    return false;
  }
  if (!client.GetW(file.c_str(), "track")) {
    std::printf("  no such track\n");
    return false;
  }
  if (title_wait_ms && !client.GetW(file.c_str(), "title")) {
    host.WaitForMessage(WM_USER, title_wait_ms);  // lParam kHostRequestUpdateTitle
  }
  for (const char* field : kExtendedInfoFields)
    if (std::optional<std::string> value = client.GetUtf8(file.c_str(), field)) PrintValue(field, *value);
  return true;
}
