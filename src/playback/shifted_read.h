// Which of the drive's sectors a track corrected for the drive's read offset
// comes from. A drive with offset +N returns the disc's frame k at its
// position k + N, so the corrected track's frame k is the drive's frame at
// k + N: the track's frames are a stretch of the drive's stream moved by N
// frames, usually straddling one sector more than the track has. Frames of
// that stretch before the first sector the drive reads as audio or at and
// past the end of the audio are zero, as rippers deliver them. Portable.
#pragma once

#include <cstdint>

#include "device/toc.h"

// The sectors the drive reads as audio: from the disc's first sector (the
// first audio track's, past a leading data track) to the end of the last
// audio track (on an enhanced CD the audio session's lead-out).
struct TAudioSpan {
  uint32_t first_lba = 0;
  uint32_t end_lba = 0;  // one past the last
};

TAudioSpan AudioSpanOf(const TDiscTOC& toc);

// The frames from frame from_frame of a corrected track to its end: first
// zero_before zero frames, then read_frames frames of the sectors from
// first_lba on (sectors of them), passing over the first skip_frames frames
// of those, then zero_after zero frames. With offset 0 and the track inside
// span it is the track's own sectors and nothing else.
struct TShiftedRead {
  uint32_t zero_before = 0;
  uint32_t first_lba = 0;
  uint32_t sectors = 0;  // 0: nothing to read
  uint32_t skip_frames = 0;
  uint32_t read_frames = 0;
  uint32_t zero_after = 0;
};

// track_lba and track_sectors as the TOC gives them, offset in frames; a
// from_frame at or past the track's end gives nothing at all.
TShiftedRead PlanShiftedRead(uint32_t track_lba, uint32_t track_sectors, int32_t offset, const TAudioSpan& span,
                             uint32_t from_frame);
