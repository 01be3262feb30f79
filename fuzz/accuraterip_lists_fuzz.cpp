// What AccurateRip sends (a disc's dBAR answer, the list of drive offsets)
// comes from the network or a cached file: any bytes give a clean refusal or
// entries that write back to exactly those bytes, never a read past them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "metadata/accuraterip/dbar_answer.h"
#include "metadata/accuraterip/drive_offsets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  // The disc whose answer this claims to be: the ids of its first block.
  TAccurateRipIds ids;
  if (size >= 13) {
    ids.AudioTracks = data[0];
    ids.Id1 = data[1] | data[2] << 8 | data[3] << 16 | static_cast<uint32_t>(data[4]) << 24;
    ids.Id2 = data[5] | data[6] << 8 | data[7] << 16 | static_cast<uint32_t>(data[8]) << 24;
    ids.CddbId = data[9] | data[10] << 8 | data[11] << 16 | static_cast<uint32_t>(data[12]) << 24;
  }
  std::vector<TAccurateRipPressing> pressings;
  if (ParseDbarAnswer(data, size, ids, pressings, error)) {
    FUZZ_REQUIRE(!pressings.empty());
    FUZZ_REQUIRE(DbarAnswerBytes(ids, pressings) == std::vector<uint8_t>(data, data + size));
    TAccurateRipSums sums;
    for (unsigned t = 0; t <= ids.AudioTracks; ++t) VerdictText(JudgeTrack(pressings, t, sums));
  } else {
    FUZZ_REQUIRE(pressings.empty() && !error.empty());
  }

  std::vector<TDriveOffsetEntry> entries;
  if (ParseDriveOffsets(data, size, entries, error)) {
    FUZZ_REQUIRE(entries.size() == size / kDriveOffsetRecordBytes);
    for (const TDriveOffsetEntry& entry : entries)
      FUZZ_REQUIRE(entry.Offset >= -kMaxReadOffset && entry.Offset <= kMaxReadOffset && !entry.Name.empty());
    FindDriveOffset(entries, "VENDOR", "PRODUCT");
  } else {
    FUZZ_REQUIRE(entries.empty() && !error.empty());
  }
  return 0;
}
