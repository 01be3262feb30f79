#include "info_box_text.h"

#include "metadata/info_text.h"
#include "tool_output.h"
#include "track_list.h"

void PrintInfoBoxText(RecordingHost& host, HMODULE plugin, char letter, int track, const TDiscTOC& toc) {
  int length = 0;
  Say("Info Box of " + TrackFileName(letter, track) + ": " + TrackTitle(host, plugin, letter, track, length) + "\n");
  const std::string text = InfoBoxText(toc, static_cast<unsigned>(track));
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    Say("  " + text.substr(start, end - start) + "\n");
    start = end + 1;
  }
}
