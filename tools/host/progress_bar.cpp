/*
 * Redraws one stderr line over itself, and remembers in a flag whether EndProgress owes it a line
 * break.
 */
#include "progress_bar.h"

#include <cstdint>
#include <string>

#include "time_text.h"
#include "tool_output.h"

namespace {

constexpr int kBarWidth = 30;
bool drawn = false;  // the host's thread alone draws

}  // namespace

void DrawProgress(int done_ms, int length_ms) {
  if (!StderrIsConsole()) return;
  // One minute of three fills 60000 * 30 / 180000 = 10 cells; the product is 64-bit because long
  // times would overflow an int.
  int filled = length_ms > 0 ? static_cast<int>(int64_t{done_ms} * kBarWidth / length_ms) : 0;
  if (filled < 0) filled = 0;
  if (filled > kBarWidth) filled = kBarWidth;
  SayOnStderr("\r  [" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] " +
              MinutesSeconds(done_ms) + " / " + MinutesSeconds(length_ms) + " ");
  drawn = true;
}

void EndProgress() {
  if (drawn) SayOnStderr("\n");
  drawn = false;
}
