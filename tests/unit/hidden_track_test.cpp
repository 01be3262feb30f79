/*
 * Checks how a hidden track before track 1 is found: the pregap's length from the TOC, which of
 * its sectors are sampled, whether a sector holds sound, and what is remembered per disc.
 */
#include "disc/hidden_track.h"

#include <gtest/gtest.h>

#include <vector>

#include "toc_fixture.h"

namespace {

TEST(HiddenTrack, OnlyAnAudioTrackOneAfterLbaZeroLeavesRoomForOne) {
  // Start frames count from 00:00:00 and LBA 0 is frame 150, so 900 - 150 leaves 750 sectors.
  EXPECT_EQ(PregapSectors(TocFromFrames({150 + 750, 5000}, 9000)), 750u);
  EXPECT_EQ(PregapSectors(TocFromFrames({150, 5000}, 9000)), 0u) << "track 1 at 00:02:00";
  EXPECT_EQ(PregapSectors(TocFromFrames({150 + 750, 5000}, 9000, {1})), 0u) << "a data track first";
  // Same start frames as the first case, so only the track numbers can turn 750 into 0.
  TDiscTOC from_two = TocFromFrames({150 + 750, 5000}, 9000);
  from_two.FirstTrack = 2;
  from_two.LastTrack = 3;
  EXPECT_EQ(PregapSectors(from_two), 0u) << "no track 1";
}

TEST(HiddenTrack, ThePregapIsSampledAtBothEndsAndBetween) {
  EXPECT_TRUE(PregapSamples(0).empty());
  EXPECT_EQ(PregapSamples(1), std::vector<uint32_t>{0});
  EXPECT_EQ(PregapSamples(3), (std::vector<uint32_t>{0, 1, 2}));
  std::vector<uint32_t> long_pregap = PregapSamples(7500);
  ASSERT_EQ(long_pregap.size(), 16u);
  EXPECT_EQ(long_pregap.front(), 0u);
  // Samples are offsets from 0, so the last of 7500 sectors is 7499.
  EXPECT_EQ(long_pregap.back(), 7499u);
  std::vector<uint8_t> sector(2352, 0);
  EXPECT_FALSE(HoldsAudio(sector.data(), sector.size()));
  // Only the last byte is set, which a scan that stops short would miss.
  sector[2351] = 1;
  EXPECT_TRUE(HoldsAudio(sector.data(), sector.size()));
}

TEST(HiddenTrack, WhatIsKnownHoldsForTheSameDiscOnly) {
  bool hides = false;
  // Must come before the Remember call, as the stored answer outlives it.
  EXPECT_FALSE(KnownHiddenTrack("D:", 7, 0, hides));
  RememberHiddenTrack("D:", 7, 0, true);
  ASSERT_TRUE(KnownHiddenTrack("D:", 7, 0, hides));
  EXPECT_TRUE(hides);
  EXPECT_FALSE(KnownHiddenTrack("D:", 8, 0, hides)) << "another serial";
  EXPECT_FALSE(KnownHiddenTrack("D:", 7, 1, hides)) << "a medium change since";
  EXPECT_FALSE(KnownHiddenTrack("E:", 7, 0, hides));
}

}  // namespace
