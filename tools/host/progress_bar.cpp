#include "progress_bar.h"

#include <cstdint>
#include <cstdio>

#include "track_list.h"

namespace {

constexpr int kBarWidth = 30;

}  // namespace

void DrawProgress(int done_ms, int length_ms) {
  int filled = length_ms > 0 ? static_cast<int>(int64_t{done_ms} * kBarWidth / length_ms) : 0;
  if (filled < 0) filled = 0;
  if (filled > kBarWidth) filled = kBarWidth;
  std::fprintf(stderr, "\r  [%.*s%.*s] %s / %s ", filled, "##############################",
               kBarWidth - filled, "------------------------------",
               MinutesSeconds(done_ms).c_str(), MinutesSeconds(length_ms).c_str());
  std::fflush(stderr);
}
