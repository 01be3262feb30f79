/*
 * Builds a drive's track list by asking the plug-in about one track file name after another.
 * TrackTitle takes the plug-in's own title and length first, and replaces the title with one
 * expanded from the template when the extended info gives names. ListTracks finds the first track,
 * may wait for the disc lookup, and then prints tracks until one is missing. The title "File not
 * found" or a length of 0 is the sign that a track is not there.
 */
#include "track_list.h"

#include <cstdio>
#include <optional>

#include "common/win32/ansi_text.h"
#include "config/settings_values.h"
#include "host/title_template.h"
#include "time_text.h"
#include "tool_output.h"
#include "win32/file_info_client.h"
#include "win32/plugin_session.h"

namespace {

// The plug-in's title template from the settings beside the tool, as UTF-8.
std::string TitleFormat() {
  char format[2048] = {};
  GetPrivateProfileStringA(kSettingsSection, "TitleFormat", kDefaultTitleFormat, format, sizeof format,
                           SettingsFileOfThisProgram().c_str());
  return Utf8FromAnsi(format);
}

}  // namespace

std::string TrackFileName(char letter, int track) {
  char name[32];
  // Track 1 on drive D gives D:\Track01.cda.
  std::snprintf(name, sizeof name, "%c:\\Track%02d.cda", letter, track);
  return name;
}

std::string TrackTitle(RecordingHost& host, HMODULE plugin, char letter, int track, int& length_ms) {
  const std::string file = TrackFileName(letter, track);
  std::string title;
  length_ms = 0;
  host.TrackInfo(file.c_str(), title, length_ms);
  // The title goes back unchanged, because ListTracks compares it with this same text to find the
  // end of the disc.
  if (title == "File not found" || length_ms <= 0) return title;
  // The number becomes an index into the name arrays below, so only 1 to kMaxDiscEntries may pass.
  // The hidden track 0 therefore keeps the plug-in's own title.
  if (track < 1 || track > static_cast<int>(kMaxDiscEntries)) return title;
  FileInfoClient client(plugin);
  if (!client.get_w) return title;
  const std::wstring wide_file = WideFromUtf8(file);
  TDiscNames names;
  const unsigned index = static_cast<unsigned>(track);
  // A field the plug-in does not answer leaves its name empty.
  for (auto [field, name] : {std::pair<const char*, std::string*>{"title", &names.TrackTitles[index]},
                             {"artist", &names.TrackArtists[index]},
                             {"albumartist", &names.Artist},
                             {"album", &names.Album}})
    if (std::optional<std::string> value = client.GetUtf8(wide_file.c_str(), field)) *name = *value;
  // A single name, even just the album's, is enough to use the template.
  names.Valid = !names.TrackTitles[index].empty() || !names.TrackArtists[index].empty() ||
                !names.Artist.empty() || !names.Album.empty();
  if (!names.Valid) return title;
  return ExpandTitleTemplate(TitleFormat(), names, index, file);
}

bool HasHiddenTrack(RecordingHost& host, char letter) {
  std::string title;
  int length = 0;
  host.TrackInfo(TrackFileName(letter, 0).c_str(), title, length);
  return title != "File not found" && length > 0;
}

bool ListTracks(RecordingHost& host, HMODULE plugin, char letter, DWORD title_wait_ms) {
  Say("drive " + std::string(1, letter) + ":\n");
  // A few pressings start at track 2 or later: the first title asked for is
  // the first track's.
  std::string title;
  int length = 0;
  int first = 1;
  // If no track answers, first ends at 100 and the listing loop below prints no numbered track.
  for (; first <= 99; ++first) {
    host.TrackInfo(TrackFileName(letter, first).c_str(), title, length);
    if (title != "File not found" || length > 0) break;
  }
  // Title and length still hold the first track's answer from the loop above. A disc already named
  // has another title and is not waited for.
  if (title_wait_ms && length > 0 && title == "CD Track " + std::to_string(first))
    host.WaitForMessage(WM_USER, title_wait_ms);  // lParam kHostRequestUpdateTitle
  // The hidden track comes first and the count then jumps to the first real one: a disc that
  // starts at track 2 runs 0, 2, 3.
  int found = 0;
  // A disc may hide a track before track 1; the plug-in names it track 0.
  for (int track = HasHiddenTrack(host, letter) ? 0 : first; track <= 99; track = track == 0 ? first : track + 1) {
    // Asks afresh for the first track too, so that a name which came during the wait is shown.
    title = TrackTitle(host, plugin, letter, track, length);
    // Past the last track the title says so; without a disc every length is 0.
    if (title == "File not found" || length <= 0) break;
    char number[32];
    std::snprintf(number, sizeof number, "  %2d  %6s  ", track, MinutesSeconds(length).c_str());
    Say(number + title + "\n");
    ++found;
  }
  return found > 0;
}
