#include "disc/accuraterip_checksum.h"

#include <algorithm>
#include <cstring>

#include "device/toc.h"

namespace {

constexpr size_t kFrameBytes = 4;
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
  pending_bytes_ = 0;
  sums_ = {};
  first_counted_ = first_audio_track ? kAccurateRipFirstTrackSkip + 1 : 1;
  uint32_t end_skip = last_audio_track ? kAccurateRipLastTrackSkip : 0;
  last_counted_ = track_frames > end_skip ? track_frames - end_skip : 0;
}

void TAccurateRipChecksum::Add(const uint8_t* data, size_t bytes) {
  if (pending_bytes_ > 0) {
    const size_t piece = std::min(bytes, kFrameBytes - pending_bytes_);
    std::memcpy(pending_ + pending_bytes_, data, piece);
    pending_bytes_ += piece;
    data += piece;
    bytes -= piece;
    if (pending_bytes_ < kFrameBytes) return;
    AddFrames(pending_, 1);
    pending_bytes_ = 0;
  }
  AddFrames(data, bytes / kFrameBytes);
  pending_bytes_ = bytes % kFrameBytes;
  std::memcpy(pending_, data + bytes - pending_bytes_, pending_bytes_);
}

void TAccurateRipChecksum::AddFrames(const uint8_t* data, size_t whole_frames) {
  const uint32_t frames = static_cast<uint32_t>(std::min<size_t>(whole_frames, track_frames_ - position_));
  const uint32_t first = position_ + 1, last = position_ + frames;  // 1-based positions of this piece
  // The counted stretch alone, without a test per frame: the cost of a rip.
  const uint32_t from = std::max(first, first_counted_), to = std::min(last, last_counted_);
  uint32_t v1 = 0, high = 0;
  for (uint32_t position = from; position <= to && from <= to; ++position) {
    const uint64_t product = static_cast<uint64_t>(WordAt(data + (position - first) * kFrameBytes)) * position;
    v1 += static_cast<uint32_t>(product);
    high += static_cast<uint32_t>(product >> 32);
  }
  sums_.V1 += v1;
  sums_.V2 += v1 + high;
  const uint32_t from450 = std::max(first, kFrame450First), to450 = std::min(last, kFrame450Last);
  for (uint32_t position = from450; position <= to450 && from450 <= to450; ++position)
    sums_.Frame450 += WordAt(data + (position - first) * kFrameBytes) * (position - kFrame450First + 1);
  position_ += frames;
}

TAccurateRipSums AccurateRipSumsOf(const uint8_t* data, size_t bytes, bool first_audio_track,
                                   bool last_audio_track) {
  TAccurateRipChecksum checksum;
  checksum.Start(static_cast<uint32_t>(bytes / kFrameBytes), first_audio_track, last_audio_track);
  checksum.Add(data, bytes);
  return checksum.Sums();
}

bool AudioTrackPlaceOf(const TDiscTOC& toc, unsigned track, TAudioTrackPlace& place) {
  place = {};
  if (!IsUsableToc(toc) || !IsTrackOnDisc(toc, track) || IsDataTrack(toc, track)) return false;
  unsigned before = 0, after = 0;
  for (unsigned t = TocFirstTrack(toc); t <= TocLastTrack(toc); ++t)
    if (t != track && !IsDataTrack(toc, t)) (t < track ? before : after) += 1;
  place.Index = before;
  place.First = before == 0;
  place.Last = after == 0;
  return true;
}
