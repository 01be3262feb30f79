// Finding a drive's read offset from a disc the database knows: the drive's
// samples around each track's sector 450, read without correction, are
// tried at every offset of the search; an offset whose frame-450 checksum
// matches a pressing's for one track and is confirmed by a second track is
// the drive's. Each offset costs a few operations (the checksum slides from
// one offset to the next), so the whole range costs nothing beside the read.
// Portable.
#pragma once

#include <cstdint>
#include <vector>

#include "device/toc.h"
#include "metadata/accuraterip/dbar_answer.h"

// The drive's samples the search needs for one track: the frames from
// (sector 450's first frame - range) to (its last frame + range) of the
// track as read with no correction, as 32-bit little-endian words.
struct TOffsetProbe {
  unsigned TrackIndex = 0;  // 0-based among the audio tracks
  std::vector<uint32_t> Words;
};

// Frames of drive audio a probe holds for a search of range.
inline uint32_t OffsetProbeFrames(int32_t range) { return kSectorFrames + 2 * static_cast<uint32_t>(range); }

// The offsets in -range..+range whose frame-450 checksum of probe matches a
// pressing's entry for its track (entries of confidence 0 and of checksum 0,
// digital silence, never match), in ascending order. Empty when the probe
// holds fewer words than OffsetProbeFrames(range).
std::vector<int32_t> MatchingOffsets(const TOffsetProbe& probe, int32_t range,
                                     const std::vector<TAccurateRipPressing>& pressings);

struct TOffsetFound {
  bool Found = false;
  int32_t Offset = 0;
  std::vector<unsigned> Tracks;  // 0-based audio tracks that confirm it, at least two
};

// The offset that two or more probes agree on; with several, the one most
// probes confirm (the smallest of equals). Not found with fewer than two.
TOffsetFound FindReadOffset(const std::vector<TOffsetProbe>& probes, int32_t range,
                            const std::vector<TAccurateRipPressing>& pressings);
