/*
 * Slides a one-sector checksum over each track's probe, notes the offsets where it equals a
 * frame-450 checksum of some pressing, and then picks the offset that most probes share.
 */
#include "metadata/accuraterip/offset_search.h"

#include <map>

#include "device/toc.h"

namespace {

bool KnownChecksum(const std::vector<TAccurateRipPressing>& pressings, unsigned track, uint32_t checksum) {
  for (const TAccurateRipPressing& pressing : pressings)
    if (track < pressing.Tracks.size() && pressing.Tracks[track].Confidence > 0 &&
        pressing.Tracks[track].Frame450 == checksum)
      return true;
  return false;
}

}  // namespace

std::vector<int32_t> MatchingOffsets(const TOffsetProbe& probe, int32_t range,
                                     const std::vector<TAccurateRipPressing>& pressings) {
  std::vector<int32_t> offsets;
  // The range is tested first because OffsetProbeFrames makes it unsigned.
  if (range < 0 || probe.Words.size() < OffsetProbeFrames(range)) return offsets;
  const std::vector<uint32_t>& w = probe.Words;
  // weighted = sum of (i + 1) x w[at + i], plain = sum of w[at + i], i < 588;
  // one step on: weighted - plain + 588 x w[at + 588], plain - w[at] + w[at + 588].
  uint32_t weighted = 0, plain = 0;
  for (uint32_t i = 0; i < kSectorFrames; ++i) {
    weighted += (i + 1) * w[i];
    plain += w[i];
  }
  const uint32_t steps = 2 * static_cast<uint32_t>(range);
  for (uint32_t at = 0;; ++at) {
    if (weighted != 0 && KnownChecksum(pressings, probe.TrackIndex, weighted))
      offsets.push_back(static_cast<int32_t>(at) - range);
    // Leaves before sliding: at the last offset the next word would lie past the range's end.
    if (at == steps) break;
    // Uses the old plain sum, so it must come before the next line. With a window of 3 over 1, 2,
    // 3, 4: 14 - 6 + 3 x 4 = 20, which is 1x2 + 2x3 + 3x4. Wrapping at 32 bits is part of the sum.
    weighted = weighted - plain + kSectorFrames * w[at + kSectorFrames];
    plain = plain - w[at] + w[at + kSectorFrames];
  }
  return offsets;
}

TOffsetFound FindReadOffset(const std::vector<TOffsetProbe>& probes, int32_t range,
                            const std::vector<TAccurateRipPressing>& pressings) {
  std::map<int32_t, std::vector<unsigned>> confirming;
  for (const TOffsetProbe& probe : probes)
    for (int32_t offset : MatchingOffsets(probe, range, pressings)) confirming[offset].push_back(probe.TrackIndex);
  TOffsetFound found;
  // The map runs upward and only a larger count replaces the find, so -30 wins over 6 when both
  // have three tracks.
  for (const auto& [offset, tracks] : confirming)
    if (tracks.size() >= 2 && tracks.size() > found.Tracks.size()) {
      found.Found = true;
      found.Offset = offset;
      found.Tracks = tracks;
    }
  return found;
}
