// The Info Box describes whatever TOC the drive last returned, for whatever
// track number the host's name carries: any bytes and any number give a
// bounded text and never an index past the entries.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "metadata/info_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t track = 0;
  std::memcpy(&track, data, size < sizeof track ? size : sizeof track);
  const size_t rest = size > sizeof track ? size - sizeof track : 0;
  TDiscTOC toc{};
  std::memcpy(&toc, data + (size - rest), rest < sizeof toc ? rest : sizeof toc);
  // Small numbers are the interesting ones: fold most inputs into 0..120.
  if (track & 0x80000000u) track %= 121;
  const std::string text = InfoBoxText(toc, track);
  if (text.empty() || text.size() > 200) __builtin_trap();
  if (InfoBoxHasTrack(toc, track) != (text != kNoDiscInformation)) __builtin_trap();
  return 0;
}
