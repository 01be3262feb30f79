#include "track_list.h"

#include <cstdio>

std::string TrackFileName(char letter, int track) {
  char name[32];
  std::snprintf(name, sizeof name, "%c:\\Track%02d.cda", letter, track);
  return name;
}

std::string MinutesSeconds(int ms) {
  if (ms < 0) ms = 0;
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d", ms / 60000, ms / 1000 % 60);
  return text;
}

bool ListTracks(RecordingHost& host, char letter, DWORD title_wait_ms) {
  std::printf("drive %c:\n", letter);
  // A few pressings start at track 2 or later: the first title asked for is
  // the first track's.
  std::string title;
  int length = 0;
  int first = 1;
  for (; first <= 99; ++first) {
    host.TrackInfo(TrackFileName(letter, first).c_str(), title, length);
    if (title != "File not found" || length > 0) break;
  }
  if (title_wait_ms && length > 0 && title == "CD Track " + std::to_string(first))
    host.WaitForMessage(WM_USER, title_wait_ms);  // lParam kHostRequestUpdateTitle
  int found = 0;
  for (int track = first; track <= 99; ++track) {
    std::string name = TrackFileName(letter, track);
    host.TrackInfo(name.c_str(), title, length);
    // Past the last track the title says so; without a disc every length is 0.
    if (title == "File not found" || length <= 0) break;
    std::printf("  %2d  %6s  %s\n", track, MinutesSeconds(length).c_str(), title.c_str());
    ++found;
  }
  if (!found) std::printf("  no audio disc\n");
  return found > 0;
}
