#include "info_box_text.h"

#include <cstdio>

#include "drive_toc.h"
#include "metadata/info_text.h"
#include "track_list.h"

bool PrintInfoBoxText(RecordingHost& host, char letter, int track) {
  const std::string name = TrackFileName(letter, track);
  std::string title;
  int length = 0;
  host.TrackInfo(name.c_str(), title, length);
  std::printf("Info Box of %s: %s\n", name.c_str(), title.c_str());
  const TDiscTOC toc = ReadDriveToc(letter);
  const std::string text = InfoBoxText(toc, static_cast<unsigned>(track));
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::printf("  %s\n", text.substr(start, end - start).c_str());
    start = end + 1;
  }
  return InfoBoxHasTrack(toc, static_cast<unsigned>(track));
}
