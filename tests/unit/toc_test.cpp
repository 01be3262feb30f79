#include "device/toc.h"

#include <gtest/gtest.h>

#include "toc_fixture.h"

namespace {

// The result is rounded down: 74 frames are 986.67 ms and give 986. Multiplying by 1000 before
// dividing by 75 keeps that precision.
TEST(Toc, FramesToMilliseconds) {
  // Up to a full 255-minute address, which still fits in 32 bits.
  const uint32_t cases[][2] = {{0, 0},     {1, 13},     {74, 986},     {75, 1000},
                               {76, 1013}, {150, 2000}, {4500, 60000}, {1166205, 15549400}};
  for (const auto& c : cases) EXPECT_EQ(FramesToMilliseconds(c[0]), c[1]) << c[0];
}

// The 150-frame offset stays in the result, so 00:02:00 is 150 and not LBA 0. Seconds and frames
// are not range checked, as the 255 case shows.
TEST(Toc, MsfToFrames) {
  EXPECT_EQ(MsfToFrames(0, 2, 0), 150u);
  EXPECT_EQ(MsfToFrames(1, 0, 0), 4500u);
  EXPECT_EQ(MsfToFrames(79, 59, 74), 79u * 4500 + 59 * 75 + 74);
  EXPECT_EQ(MsfToFrames(255, 255, 255), 255u * 4500 + 255 * 75 + 255);
}

TEST(Toc, TracksOfADisc) {
  // Three audio tracks and a data track in a second session (an enhanced CD):
  // track 3 ends at the audio lead-out, the data track at the disc's lead-out.
  // Track 2 was mastered with pre-emphasis; the lead-out's entry carries the
  // bit too, but names no track.
  TDiscTOC toc = TocFromFrames({150, 226, 15150, 30000}, 45150, {4});
  toc.TrackData[1].AdrControl |= kControlPreEmphasis;
  toc.TrackData[4].AdrControl |= kControlPreEmphasis;
  ASSERT_TRUE(IsUsableToc(toc));
  EXPECT_EQ(TocLastTrack(toc), 4u);

  struct Case {
    uint32_t track;
    bool on_disc;
    bool data;
    bool pre_emphasis;
    int32_t start;
    uint32_t length;
  } cases[] = {
      {1, true, false, false, 0, 76},       {2, true, false, true, 76, 14924},
      {3, true, false, false, 15000, 3450}, {4, true, true, false, 29850, 15150},  // from the lead-out
      {0, false, false, false, 0, 0},       {5, false, false, false, 0, 0},
      {100, false, false, false, 0, 0},     {300, false, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    EXPECT_EQ(IsTrackOnDisc(toc, c.track), c.on_disc);
    EXPECT_EQ(IsDataTrack(toc, c.track), c.data);
    EXPECT_EQ(HasPreEmphasis(toc, c.track), c.pre_emphasis);
    if (!c.on_disc) continue;
    EXPECT_EQ(TrackStartLBA(toc, c.track), c.start);
    EXPECT_EQ(TrackLengthSectors(toc, c.track), c.length);
  }
  EXPECT_EQ(FramesToMilliseconds(TrackLengthSectors(toc, 1)), 1013u);
}

// The gap comes off just when a single data track ends the disc after audio and lies at least
// 11400 frames past the start of the track before it. At exactly 11400 the length becomes 0; at
// 11399 it is kept whole.
TEST(Toc, AudioTrackBeforeASecondSessionEndsAtItsLeadOut) {
  // Which track lengths leave out the gap between an audio session and a
  // data track after it; every other shape keeps the next entry's address.
  struct Case {
    const char* shape;
    std::vector<uint32_t> starts;
    std::vector<unsigned> data_tracks;
    uint8_t first_track;
    std::vector<uint32_t> lengths;  // of the tracks in TOC order
  } cases[] = {
      {"enhanced CD", {150, 10150, 40000}, {3}, 1, {10000, 29850 - 11400, 15000}},
      {"enhanced CD, gap just the session's", {150, 10150, 21550}, {3}, 1, {10000, 0, 33450}},
      {"data track too close for a session", {150, 10150, 21549}, {3}, 1, {10000, 11399, 33451}},
      {"enhanced CD from track 2", {150, 10150, 40000}, {3}, 2, {10000, 29850 - 11400, 15000}},
      {"data track first (mixed mode)", {150, 30000, 50000}, {1}, 1, {29850, 20000, 5000}},
      {"data track between audio", {150, 30000, 50000}, {2}, 1, {29850, 20000, 5000}},
      {"two data tracks at the end", {150, 30000, 50000}, {2, 3}, 1, {29850, 20000, 5000}},
      {"audio only", {150, 30000, 50000}, {}, 1, {29850, 20000, 5000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    TDiscTOC toc = TocFromFrames(c.starts, 55000, c.data_tracks);
    // The entries keep the numbers 1 to 3 from the builder, so a first track of 2 also shows that
    // lookup goes by position from FirstTrack and not by TrackNumber.
    toc.FirstTrack = c.first_track;
    toc.LastTrack = static_cast<uint8_t>(c.first_track + c.starts.size() - 1);
    for (size_t i = 0; i < c.lengths.size(); ++i)
      EXPECT_EQ(TrackLengthSectors(toc, static_cast<uint32_t>(c.first_track + i)), c.lengths[i]) << i;
  }
}

// The table has 100 entries, room for 99 tracks and the lead-out. A last track of 100 would put
// the lead-out outside it, and a last track below the first leaves no tracks.
TEST(Toc, UsableOnlyWithinTheEntries) {
  TDiscTOC toc = TocFromFrames({150}, 1000);
  struct Case {
    uint8_t first, last;
    bool usable;
  } cases[] = {{1, 1, true}, {1, 99, true}, {1, 100, false}, {1, 0xAA, false},
               {1, 255, false}, {2, 1, false}, {0, 0, true}};
  for (const Case& c : cases) {
    toc.FirstTrack = c.first;
    toc.LastTrack = c.last;
    EXPECT_EQ(IsUsableToc(toc), c.usable) << int{c.first} << ".." << int{c.last};
  }
}

// TocFromFrames counts tracks from 1, so data track 2 marks the second entry, which becomes track
// 4 here. TrackEntry also accepts the number after the last track, since lengths need the
// lead-out's address.
TEST(Toc, EntriesBeginAtTheFirstTrack) {
  // A pressing whose first track is 3: its entries are tracks 3, 4, the lead-out.
  TDiscTOC toc = TocFromFrames({150, 1150}, 3150, {2});
  toc.FirstTrack = 3;
  toc.LastTrack = 4;
  ASSERT_TRUE(IsUsableToc(toc));
  for (unsigned track : {1u, 2u, 5u}) {
    EXPECT_FALSE(IsTrackOnDisc(toc, track)) << track;
    EXPECT_EQ(TrackLengthSectors(toc, track), 0u) << track;
  }
  EXPECT_EQ(TrackStartLBA(toc, 3), 0);
  EXPECT_EQ(TrackLengthSectors(toc, 3), 1000u);
  EXPECT_EQ(TrackStartLBA(toc, 4), 1000);
  EXPECT_EQ(TrackLengthSectors(toc, 4), 2000u);
  EXPECT_FALSE(IsDataTrack(toc, 3));
  EXPECT_TRUE(IsDataTrack(toc, 4));
  EXPECT_EQ(TrackEntry(toc, 5), &toc.TrackData[2]);  // the lead-out
  EXPECT_EQ(TrackEntry(toc, 6), nullptr);
}

TEST(Toc, NinetyNineTracksReadTheLastEntryAsLeadOut) {
  std::vector<uint32_t> starts;
  for (uint32_t i = 0; i < 99; ++i) starts.push_back(150 + i * 1000);
  TDiscTOC toc = TocFromFrames(starts, 150 + 99 * 1000 + 500);
  ASSERT_TRUE(IsUsableToc(toc));
  EXPECT_TRUE(IsTrackOnDisc(toc, 99));
  EXPECT_EQ(TrackStartLBA(toc, 99), 98000);
  EXPECT_EQ(TrackLengthSectors(toc, 99), 1500u);
}

// Subtracting 9000 from 5000 in unsigned arithmetic would give a huge length, so the result has to
// stop at 0.
TEST(Toc, LeadOutBeforeTheTrackGivesNoLength) {
  TDiscTOC toc = TocFromFrames({150, 9000}, 5000);
  EXPECT_EQ(TrackLengthSectors(toc, 1), 8850u);
  EXPECT_EQ(TrackLengthSectors(toc, 2), 0u);
}

}  // namespace
