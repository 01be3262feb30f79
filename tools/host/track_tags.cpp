/*
 * Reads a track's extended info fields from the plug-in and prints them, either all in a table or
 * one by itself. Each call makes its own FileInfoClient and tests get_w before asking for a field,
 * since the plug-in may lack that export.
 */
#include "track_tags.h"

#include <optional>
#include <string>

#include "common/win32/ansi_text.h"
#include "tool_output.h"
#include "track_list.h"
#include "win32/file_info_client.h"

namespace {

void PrintValue(const char* field, const std::string& value) {
  std::string shown;
  // Later lines are indented by 20 to stand under the first: 2 spaces, 17 for the name and 1
  // between.
  for (char c : value) shown += c == '\n' ? std::string("\n") + std::string(20, ' ') : std::string(1, c);
  std::string name = field;
  // Pads short names to 17 characters but never cuts a longer one.
  name.resize(name.size() < 17 ? 17 : name.size(), ' ');
  Say("  " + name + " " + shown + "\n");
}

}  // namespace

bool PrintTrackTags(RecordingHost& host, HMODULE plugin, char letter, int track, DWORD title_wait_ms) {
  FileInfoClient client(plugin);
  const std::wstring file = WideFromUtf8(TrackFileName(letter, track));
  // An answer for "track" serves as proof that the plug-in handles this file, before anything is
  // printed.
  if (!client.get_w || !client.GetW(file.c_str(), "track")) {
    Complain("the plug-in gives no extended file info for " + TrackFileName(letter, track));
    return false;
  }
  Say(TrackFileName(letter, track) + "\n");
  // A missing title is taken to mean that the lookup is still running. If the wait runs out, the
  // fields that do answer are printed all the same.
  if (title_wait_ms && !client.GetW(file.c_str(), "title")) {
    host.WaitForMessage(WM_USER, title_wait_ms);  // lParam kHostRequestUpdateTitle
  }
  for (const char* field : kExtendedInfoFields)
    if (std::optional<std::string> value = client.GetUtf8(file.c_str(), field)) PrintValue(field, *value);
  return true;
}

std::optional<std::string> TrackField(HMODULE plugin, const std::string& file, const char* field) {
  FileInfoClient client(plugin);
  if (!client.get_w) return std::nullopt;
  return client.GetUtf8(WideFromUtf8(file).c_str(), field);
}

std::optional<std::string> TrackField(HMODULE plugin, char letter, int track, const char* field) {
  return TrackField(plugin, TrackFileName(letter, track), field);
}

void PrintTrackField(HMODULE plugin, char letter, int track, const char* field) {
  if (std::optional<std::string> value = TrackField(plugin, letter, track, field)) Say(*value + "\n");
}
