#include "disc/accuraterip_checksum.h"

#include <algorithm>

#include "device/toc.h"

namespace {

constexpr uint32_t kFrameBytes = 4;
constexpr uint32_t kFrame450First = kOffsetFindingSector * kSectorFrames + 1;  // 1-based
constexpr uint32_t kFrame450Last = kFrame450First + kSectorFrames - 1;

uint32_t WordAt(const uint8_t* frame) {
  return static_cast<uint32_t>(frame[0]) | static_cast<uint32_t>(frame[1]) << 8 |
         static_cast<uint32_t>(frame[2]) << 16 | static_cast<uint32_t>(frame[3]) << 24;
}

}  // namespace

void TAccurateRipChecksum::Start(uint32_t track_frames, bool first_audio_track, bool last_audio_track) {
  track_frames_ = track_frames;
  position_ = 0;
  sums_ = {};
  first_counted_ = first_audio_track ? kAccurateRipFirstTrackSkip + 1 : 1;
  uint32_t end_skip = last_audio_track ? kAccurateRipLastTrackSkip : 0;
  last_counted_ = track_frames > end_skip ? track_frames - end_skip : 0;
}

void TAccurateRipChecksum::Add(const uint8_t* data, size_t bytes) {
  size_t frames = std::min<size_t>(bytes / kFrameBytes, track_frames_ - position_);
  uint32_t v1 = sums_.V1, high = 0, frame450 = sums_.Frame450;
  for (size_t i = 0; i < frames; ++i) {
    uint32_t position = position_ + static_cast<uint32_t>(i) + 1;
    uint32_t word = WordAt(data + i * kFrameBytes);
    if (position >= first_counted_ && position <= last_counted_) {
      uint64_t product = static_cast<uint64_t>(word) * position;
      v1 += static_cast<uint32_t>(product);
      high += static_cast<uint32_t>(product >> 32);
    }
    if (position >= kFrame450First && position <= kFrame450Last) frame450 += word * (position - kFrame450First + 1);
  }
  sums_.V2 += (v1 - sums_.V1) + high;
  sums_.V1 = v1;
  sums_.Frame450 = frame450;
  position_ += static_cast<uint32_t>(frames);
}

TAccurateRipSums AccurateRipSumsOf(const uint8_t* data, size_t bytes, bool first_audio_track,
                                   bool last_audio_track) {
  TAccurateRipChecksum checksum;
  checksum.Start(static_cast<uint32_t>(bytes / kFrameBytes), first_audio_track, last_audio_track);
  checksum.Add(data, bytes);
  return checksum.Sums();
}
