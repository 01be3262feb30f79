// AccurateRip's checksums of one track, computed over its samples as they
// pass, so that a rip is verified without a second read. Each stereo sample
// frame is the little-endian 32-bit word of its two channels, weighted by its
// 1-based position in the track; v1 sums the low halves of the products, v2
// adds their high halves too. The disc's first audio track leaves out its
// first 5 sectors less one frame (2939 frames), the last its last 5 sectors
// (2940 frames), where drives disagree about what they read.
// The frame-450 checksum is the one the database keeps for finding a drive's
// offset: the v1 sum over the 588 frames of the track's sector 450 alone,
// weighted 1 to 588. Portable; one object per track, one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/toc.h"

constexpr uint32_t kAccurateRipFirstTrackSkip = 5 * 588 - 1;  // frames
constexpr uint32_t kAccurateRipLastTrackSkip = 5 * 588;       // frames
constexpr uint32_t kOffsetFindingSector = 450;

struct TAccurateRipSums {
  uint32_t V1 = 0;
  uint32_t V2 = 0;
  uint32_t Frame450 = 0;  // 0 for a track of 450 sectors or less
};

class TAccurateRipChecksum {
 public:
  // track_frames: the track's length in sample frames (588 per sector).
  void Start(uint32_t track_frames, bool first_audio_track, bool last_audio_track);
  // The track's next bytes in order, in pieces of any size (a frame split
  // between two pieces counts once whole). Frames past the track's length
  // are not counted.
  void Add(const uint8_t* data, size_t bytes);
  // True once every frame of the track has passed.
  bool Complete() const { return position_ == track_frames_; }
  TAccurateRipSums Sums() const { return sums_; }

 private:
  uint32_t track_frames_ = 0;
  uint32_t position_ = 0;       // frames seen so far
  uint32_t first_counted_ = 1;  // 1-based positions counted in v1 and v2
  uint32_t last_counted_ = 0;
  TAccurateRipSums sums_;
  uint8_t pending_[4] = {};  // the start of a frame the last piece split
  size_t pending_bytes_ = 0;
  void AddFrames(const uint8_t* data, size_t frames);
};

// Where an audio track stands among the disc's audio tracks: the checksums
// leave out the ends of the first and the last of them.
struct TAudioTrackPlace {
  unsigned Index = 0;  // 0-based among the audio tracks, as the database counts them
  bool First = false;
  bool Last = false;
};
// False for a track that is not an audio track on the disc.
bool AudioTrackPlaceOf(const TDiscTOC& toc, unsigned track, TAudioTrackPlace& place);

// The checksums of a whole track held in memory: 4 bytes per frame.
TAccurateRipSums AccurateRipSumsOf(const uint8_t* data, size_t bytes, bool first_audio_track,
                                   bool last_audio_track);
