/*
 * Checks that a read plan for a track shifted by a drive offset yields exactly the right frames.
 * Each case goes through the planner, the plan is unrolled into a list of frame numbers, and that
 * list is compared with one built frame by frame straight from the offset rule. Further checks
 * keep the plan from reading sectors it does not need, and the last test derives the readable
 * audio span from a TOC.
 */
#include "playback/shifted_read.h"

#include <gtest/gtest.h>

#include "toc_fixture.h"

namespace {

// Frames the plan delivers, rebuilt as drive frame numbers (-1 for a zero
// frame), to be compared with the frames a corrected track must hold.
std::vector<int64_t> Delivered(const TShiftedRead& plan) {
  std::vector<int64_t> frames(plan.zero_before, -1);
  int64_t first = int64_t{plan.first_lba} * 588 + plan.skip_frames;
  // With read_frames 0 the loop adds nothing, so first_lba and skip_frames do not matter for a
  // plan of zeros alone.
  for (uint32_t i = 0; i < plan.read_frames; ++i) frames.push_back(first + i);
  frames.insert(frames.end(), plan.zero_after, -1);
  return frames;
}

std::vector<int64_t> Expected(uint32_t lba, uint32_t sectors, int32_t offset, const TAudioSpan& span,
                              uint32_t from) {
  std::vector<int64_t> frames;
  for (int64_t k = from; k < int64_t{sectors} * 588; ++k) {
    // Signed 64-bit, since a negative offset on the first track gives frames below 0 (LBA 0,
    // offset -6 starts at -6), which unsigned arithmetic would wrap.
    int64_t drive = int64_t{lba} * 588 + k + offset;
    bool readable = drive >= int64_t{span.first_lba} * 588 && drive < int64_t{span.end_lba} * 588;
    frames.push_back(readable ? drive : -1);
  }
  return frames;
}

TEST(ShiftedRead, EveryEdgeOfDiscAndTrack) {
  const TAudioSpan disc{0, 1000};
  struct Case {
    const char* what;
    uint32_t lba, sectors;
    int32_t offset;
    uint32_t from;
  };
  // Offset 667 at LBA 100 starts at frame 59467, which is sector 101 with 79 frames to skip.
  const Case cases[] = {
      {"no offset: the track's own sectors", 100, 50, 0, 0},
      {"below one sector", 100, 50, 6, 0},
      {"above one sector", 100, 50, 667, 0},
      {"whole sectors", 100, 50, 1176, 0},
      {"negative", 100, 50, -472, 0},
      {"negative, more than a sector", 100, 50, -1500, 0},
      {"first track, negative: zeros before the disc", 0, 50, -6, 0},
      {"first track, far negative", 0, 5, -5000, 0},
      {"first track, positive", 0, 50, 667, 0},
      {"last track, positive: zeros past the end", 950, 50, 6, 0},
      {"last track, more than a sector past", 950, 50, 1500, 0},
      {"last track, negative", 950, 50, -667, 0},
      {"whole track outside", 998, 2, 5000, 0},
      {"one-sector track", 500, 1, 300, 0},
      {"from a later frame (a seek)", 100, 50, 667, 588 * 10},
      {"from the last frame", 950, 50, 1500, 50 * 588 - 1},
  };
  for (const Case& c : cases) {
    TShiftedRead plan = PlanShiftedRead(c.lba, c.sectors, c.offset, disc, c.from);
    EXPECT_EQ(Delivered(plan), Expected(c.lba, c.sectors, c.offset, disc, c.from)) << c.what;
    // A plan that reads no sectors has no last sector to check.
    if (plan.sectors > 0) {
      uint64_t span_end = uint64_t{plan.first_lba + plan.sectors} * 588;
      EXPECT_LE(uint64_t{plan.first_lba} * 588 + plan.skip_frames + plan.read_frames, span_end) << c.what;
      // Together with the bound above, this puts the last frame read inside the plan's last
      // sector, so no sector is read in vain.
      EXPECT_GT(uint64_t{plan.first_lba} * 588 + plan.skip_frames + plan.read_frames, span_end - 588) << c.what;
      EXPECT_LE(plan.first_lba + plan.sectors, disc.end_lba) << c.what;
    }
  }
  TShiftedRead none = PlanShiftedRead(100, 50, 0, disc, 0);
  EXPECT_EQ(none.first_lba, 100u);
  EXPECT_EQ(none.sectors, 50u);
  EXPECT_EQ(none.skip_frames, 0u);
  // Starting right at the track's end delivers nothing, not even zeros.
  TShiftedRead past = PlanShiftedRead(100, 50, 0, disc, 50 * 588);
  EXPECT_EQ(Delivered(past).size(), 0u);
  TShiftedRead straddling = PlanShiftedRead(100, 50, 6, disc, 0);
  EXPECT_EQ(straddling.sectors, 51u) << "one sector more, in the same stream of reads";
}

TEST(ShiftedRead, AudioSpanOfDiscs) {
  TAudioSpan plain = AudioSpanOf(TocFromFrames({150, 1150}, 4150));
  EXPECT_EQ(plain.first_lba, 0u);
  EXPECT_EQ(plain.end_lba, 4000u);
  // An enhanced CD: the audio ends at its session's lead-out, before the gap.
  TAudioSpan enhanced = AudioSpanOf(TocFromFrames({150, 1150, 4150 + 11400}, 20000, {3}));
  // The data track starts at LBA 15400, and 11400 sectors less is 4000.
  EXPECT_EQ(enhanced.end_lba, 4000u);
  // A data track first: audio starts with the first audio track.
  TAudioSpan mixed = AudioSpanOf(TocFromFrames({150, 3150}, 6150, {1}));
  EXPECT_EQ(mixed.first_lba, 3000u);
  EXPECT_EQ(mixed.end_lba, 6000u);
}

}  // namespace
