// The TOC is whatever the drive returned: describing it reads nothing past its
// 804 bytes, and the description, the disc id and the query texts agree on
// the track count, the offsets and the length.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/common.h"
#include "fuzz_check.h"
#include "metadata/cddb/disc_id.h"

namespace {

std::vector<std::string> Words(const std::string& text, char separator) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; std::getline(in, word, separator);) words.push_back(word);
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // On the heap at its exact size, so that AddressSanitizer sees any read past it.
  auto toc = std::make_unique<TDiscTOC>();
  std::memcpy(toc.get(), data, size < sizeof(TDiscTOC) ? size : sizeof(TDiscTOC));
  TDiscDescription disc;
  disc.DiscSerial = 0x12345678;
  const bool described = DescribeDisc(*toc, disc);
  FUZZ_REQUIRE(described == IsUsableToc(*toc));
  FUZZ_REQUIRE(disc.DiscSerial == 0x12345678);
  // The tracks the TOC lists, from its first track's number on.
  const unsigned first = TocFirstTrack(*toc);
  const unsigned count = described && toc->LastTrack >= first ? toc->LastTrack - first + 1 : 0;
  FUZZ_REQUIRE(disc.TrackCount == count && count <= kMaxTracks);
  for (unsigned i = 1; i <= kMaxDiscEntries; ++i)
    FUZZ_REQUIRE(disc.TrackOffsets[i] == (i <= count ? TrackStartLBA(*toc, first + i - 1) : -1));
  if (!described) FUZZ_REQUIRE(disc.DiscLength == 0);
  // The MusicBrainz view: no id, or 28 characters of its alphabet ending in
  // the padding "-", for at most the disc's tracks.
  FUZZ_REQUIRE(disc.MusicBrainzId.empty() || disc.MusicBrainzId.size() == 28);
  if (!disc.MusicBrainzId.empty()) {
    FUZZ_REQUIRE(disc.MusicBrainzId.back() == '-');
    FUZZ_REQUIRE(disc.MusicBrainzId.find_first_not_of(
                     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._") == 27);
    FUZZ_REQUIRE(disc.AudioTrackCount >= 1 && disc.FirstTrack == first && disc.AudioTrackCount <= count);
  }

  const uint32_t id = CalcDiscID(disc);
  FUZZ_REQUIRE((id & 0xFF) == count);
  FUZZ_REQUIRE(((id >> 8) & 0xFFFF) == disc.DiscLength);
  FUZZ_REQUIRE((id >> 24) < 255);

  // "cddb query <id> <count> <offset>... <seconds>" in both forms.
  const std::string native = NativeQueryCommand(disc, id);
  const std::vector<std::string> words = Words(native, ' ');
  FUZZ_REQUIRE(words.size() == 5 + count);
  FUZZ_REQUIRE(words[0] == "cddb" && words[1] == "query" && words[2] == Hex8(id));
  FUZZ_REQUIRE(words[3] == DecimalText(count));
  for (unsigned i = 1; i <= count; ++i)
    FUZZ_REQUIRE(words[3 + i] == SignedDecimalText(int64_t{disc.TrackOffsets[i]} + kPregapFrames));
  FUZZ_REQUIRE(words.back() == DecimalText(disc.DiscLength));
  std::string http = native;
  for (char& c : http)
    if (c == ' ') c = '+';
  FUZZ_REQUIRE(HttpQueryCommand(disc, id) == http);
  return 0;
}
