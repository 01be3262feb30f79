/*
 * Finds the audio range from the TOC, then maps a track moved by the read offset onto whole
 * sectors inside it. Unless from_frame is past the track's end, the plan's zero and read frames
 * add up to the frames wanted. The arithmetic is signed and 64-bit because a negative offset can
 * put the start below frame 0.
 */
#include "playback/shifted_read.h"

#include <algorithm>

TAudioSpan AudioSpanOf(const TDiscTOC& toc) {
  TAudioSpan span;
  if (!IsUsableToc(toc)) return span;
  unsigned first = TocFirstTrack(toc), last = TocLastTrack(toc);
  unsigned first_audio = first;
  while (first_audio <= last && IsDataTrack(toc, first_audio)) ++first_audio;
  unsigned last_audio = last;
  while (last_audio >= first_audio && IsDataTrack(toc, last_audio)) --last_audio;
  // With data tracks only, first_audio has stopped at last + 1 and the span stays empty.
  if (first_audio > last_audio) return span;
  // Before the first track lies its pregap, audio on every disc that begins with audio.
  span.first_lba = first_audio == first ? 0 : static_cast<uint32_t>(std::max(TrackStartLBA(toc, first_audio), 0));
  span.end_lba = static_cast<uint32_t>(std::max(TrackStartLBA(toc, last_audio), 0)) +
                 TrackLengthSectors(toc, last_audio);
  return span;
}

TShiftedRead PlanShiftedRead(uint32_t track_lba, uint32_t track_sectors, int32_t offset, const TAudioSpan& span,
                             uint32_t from_frame) {
  TShiftedRead plan;
  const int64_t track_frames = int64_t{track_sectors} * kSectorFrames;
  if (from_frame >= track_frames) return plan;
  const int64_t wanted = track_frames - from_frame;
  const int64_t first = int64_t{track_lba} * kSectorFrames + offset + from_frame;  // on the drive
  const int64_t end = first + wanted;
  const int64_t readable_first = int64_t{span.first_lba} * kSectorFrames;
  const int64_t readable_end = int64_t{span.end_lba} * kSectorFrames;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires.
  const int64_t read_first = std::clamp(first, readable_first, std::max(readable_first, readable_end));
  const int64_t read_end = std::clamp(end, read_first, std::max(read_first, readable_end));
  if (read_first >= read_end) {
    // Nothing of the stretch is readable: all of it lies on one side.
    (end <= readable_first ? plan.zero_before : plan.zero_after) = static_cast<uint32_t>(wanted);
    return plan;
  }
  plan.zero_before = static_cast<uint32_t>(read_first - first);
  plan.zero_after = static_cast<uint32_t>(end - read_end);
  // Track at sector 1000, 10 sectors long, offset +30, well inside the span: first_lba 1000,
  // skip_frames 30, read_frames 5880, and 11 sectors, 1000 to 1010.
  plan.first_lba = static_cast<uint32_t>(read_first / kSectorFrames);
  plan.skip_frames = static_cast<uint32_t>(read_first % kSectorFrames);
  plan.read_frames = static_cast<uint32_t>(read_end - read_first);
  // Taken from the last frame wanted, so a stretch ending on a sector boundary does not gain an
  // extra sector.
  const int64_t last_lba = (read_end - 1) / kSectorFrames;
  plan.sectors = static_cast<uint32_t>(last_lba - plan.first_lba + 1);
  return plan;
}
