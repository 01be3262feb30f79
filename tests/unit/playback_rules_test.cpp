/*
 * Checks the arithmetic and error decisions behind reading and playing a track, using plain values
 * and no drive. Buffer sizes are bounded so that their byte count fits 32 bits, and Blocks calls
 * BlockCount until a track is used up. Times become sectors at 75 a second, while the failure
 * rules turn an error code and flags into a TReadVerdict.
 */
#include "playback/playback_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PlaybackRules, InterfacesFollowInACircleAndUnknownValuesGoToAspi) {
  EXPECT_EQ(NextInterface(0), 1);
  EXPECT_EQ(NextInterface(1), 2);
  EXPECT_EQ(NextInterface(2), 0);
  EXPECT_EQ(NextInterface(3), 0);
  EXPECT_EQ(NextInterface(255), 0);
}

TEST(PlaybackRules, BufferSizesStayWithinWhatARequestCanCarry) {
  EXPECT_EQ(UsableBufferSize(0), 1u);
  EXPECT_EQ(UsableBufferSize(1), 1u);
  EXPECT_EQ(UsableBufferSize(24), 24u);
  // 4294967295 / 2352 is 1826091 with 1263 left over, so one sector more would push the byte count
  // past 32 bits.
  EXPECT_EQ(UsableBufferSize(0xFFFFFFFFu), 1826091u);
  EXPECT_LE(uint64_t{UsableBufferSize(0xFFFFFFFFu)} * 2352, 0xFFFFFFFFu);
}

// The blocks a whole track is read in, as the reader advances.
std::vector<uint32_t> Blocks(uint32_t track_length, uint32_t buffer_size, bool halve) {
  std::vector<uint32_t> blocks;
  for (uint32_t done = 0; done < track_length;) {
    // The loop ends only because BlockCount gives at least 1 while sectors remain; a count of 0
    // would repeat for ever.
    uint32_t count = BlockCount(track_length - done, buffer_size, halve);
    blocks.push_back(count);
    done += count;
  }
  return blocks;
}

TEST(PlaybackRules, BlocksShrinkByHalvingOnlyNearTheEndOfAHalvedTrack) {
  // With 40 left, less than twice 24, the block is half the buffer, 12. With 28 left it is 12
  // again, and from 16 on it is half of what remains, except that a last single sector is read
  // whole.
  EXPECT_EQ(Blocks(40, 24, true), (std::vector<uint32_t>{12, 12, 8, 4, 2, 1, 1}));
  EXPECT_EQ(Blocks(40, 24, false), (std::vector<uint32_t>{24, 16}));
  EXPECT_EQ(Blocks(100, 24, true), (std::vector<uint32_t>{24, 24, 24, 12, 8, 4, 2, 1, 1}));
  EXPECT_EQ(Blocks(5, 24, false), (std::vector<uint32_t>{5}));
  EXPECT_EQ(Blocks(1, 1, true), (std::vector<uint32_t>{1}));
  // A buffer size near the top of the range must not overflow the comparison.
  EXPECT_EQ(BlockCount(10, 0x80000000u, true), 5u);
}

TEST(PlaybackRules, MillisecondsBecomeSectorsAndSeeksStopAtTheEnd) {
  // The largest value is 4294967 s x 75 = 322122525 plus 295 x 75 / 1000 = 22; multiplying it by
  // 75 first would overflow 32 bits.
  struct Case {
    uint32_t ms, sectors;
  } cases[] = {{0, 0}, {13, 0}, {14, 1}, {999, 74}, {1000, 75}, {1500, 112}, {4294967295u, 322122547}};
  for (const Case& c : cases) EXPECT_EQ(MillisecondsToSectors(c.ms), c.sectors) << c.ms;
  // The short formula equals ((ms mod 1000) x 75) div 1000 over a whole second.
  for (uint32_t ms = 0; ms < 1000; ++ms) ASSERT_EQ(MillisecondsToSectors(ms), ms * 75 / 1000) << ms;

  EXPECT_EQ(SeekOffset(1500, 1000), 112u);
  // 13333 x 75 / 1000 is 999.975, rounded down; one millisecond more reaches the cap of 1000.
  EXPECT_EQ(SeekOffset(13333, 1000), 999u);
  EXPECT_EQ(SeekOffset(13334, 1000), 1000u);
  EXPECT_EQ(SeekOffset(60000, 1000), 1000u);
  EXPECT_EQ(SeekOffset(static_cast<uint32_t>(-1), 1000), 1000u);
}

TEST(PlaybackRules, OutputRoomAndDspBytesStayWithinTheSectorBuffer) {
  EXPECT_EQ(RequiredOutputRoom(false), 2352);
  EXPECT_EQ(RequiredOutputRoom(true), 4704);
  // Four bytes a sample, held between 0 and 4704: 1177 samples would need 4708.
  EXPECT_EQ(DspOutputBytes(588), 2352u);
  EXPECT_EQ(DspOutputBytes(1176), 4704u);
  EXPECT_EQ(DspOutputBytes(0), 0u);
  EXPECT_EQ(DspOutputBytes(1177), 4704u);
  EXPECT_EQ(DspOutputBytes(-5), 0u);
}

TEST(PlaybackRules, CdromStreamFailures) {
  using V = TReadVerdict;
  struct Case {
    uint32_t error;
    bool last_track, ignore;
    V verdict;
  } cases[] = {
      {87, true, false, V::PassOver},          // the lead-out of the last track
      {87, false, false, V::FatalWithMessage},
      {87, false, true, V::PassOver},
      {1117, false, true, V::PassOver},        // I/O device error, errors ignored
      {1117, true, false, V::FatalWithMessage},
      {1, false, true, V::FatalWithMessage},   // invalid function is never passed over
      {21, false, true, V::FatalSilent},       // not ready: the disc has gone
      {21, true, false, V::FatalSilent},
  };
  // Code 21 outranks both flags and code 1 outranks ignore; 87 passes with either flag.
  for (const Case& c : cases)
    EXPECT_EQ(CdromStreamFailure(c.error, c.last_track, c.ignore), c.verdict)
        << c.error << " last " << c.last_track << " ignore " << c.ignore;
}

TEST(PlaybackRules, SenseFailuresAndTrialReads) {
  using V = TReadVerdict;
  struct Case {
    uint8_t key;
    bool ignore;
    V verdict;
  } cases[] = {
      {3, true, V::PassOver},          {3, false, V::FatalWithMessage}, {0, true, V::PassOver},
      {2, true, V::FatalSilent},       {2, false, V::FatalSilent},      {5, true, V::FatalWithMessage},
      {5, false, V::FatalWithMessage}, {4, true, V::PassOver},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SenseFailure(c.key, c.ignore), c.verdict) << int{c.key} << " ignore " << c.ignore;
    // A trial read goes on in just the cases where SenseFailure passes over.
    EXPECT_EQ(TrialReadSenseIgnored(c.key, c.ignore), c.verdict == V::PassOver) << int{c.key};
  }
}

}  // namespace
