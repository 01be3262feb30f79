#include "info_box_text.h"

#include "disc/secure_read_report.h"
#include "metadata/info_text.h"
#include "tool_output.h"
#include "track_list.h"
#include "track_tags.h"

namespace {

constexpr int kVerdictWaitMs = 20000;
constexpr int kVerdictPollMs = 50;

}  // namespace

void PrintInfoBoxText(RecordingHost& host, HMODULE plugin, char letter, int track, const TDiscTOC& toc) {
  int length = 0;
  Say("Info Box of " + TrackFileName(letter, track) + ": " + TrackTitle(host, plugin, letter, track, length) + "\n");
  // What the plug-in knows of the track's last rip, as its box shows it.
  std::string verdict = TrackField(plugin, letter, track, "accuraterip").value_or("");
  // A rip's check is on its way to the database: its answer, or "being checked" still after a while.
  for (int waited_ms = 0; verdict == "being checked" && waited_ms < kVerdictWaitMs; waited_ms += kVerdictPollMs) {
    Sleep(kVerdictPollMs);
    verdict = TrackField(plugin, letter, track, "accuraterip").value_or("");
  }
  std::string text = InfoBoxText(toc, static_cast<unsigned>(track), verdict);
  if (std::optional<std::string> rip = TrackField(plugin, letter, track, kSecureReadField)) text += "\nLast rip: " + *rip;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    Say("  " + text.substr(start, end - start) + "\n");
    start = end + 1;
  }
}
