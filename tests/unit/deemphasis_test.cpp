/*
 * Feeds 16-bit stereo PCM through TDeEmphasis and checks its frequency response, its independence
 * of block sizes, its reset and its behaviour at full scale. The filter carries state from one
 * call to the next, so Filtered, which uses a new filter for one single call, serves as the
 * reference for the other tests. Sample and Frames convert between sample values and the
 * little-endian byte layout of four bytes per frame.
 */
#include "playback/deemphasis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "audio_response.h"

namespace {

constexpr size_t kSectorFrames = 588;

std::vector<uint8_t> Filtered(const std::vector<uint8_t>& pcm) {
  TDeEmphasis filter;
  std::vector<uint8_t> out(pcm.size());
  filter.Filter(pcm.data(), out.data(), pcm.size() / 4);
  return out;
}

int Sample(const std::vector<uint8_t>& pcm, size_t frame, int channel) {
  // The cast to int16_t restores the sign: bytes 00 80 combine to 0x8000, which reads as -32768.
  return static_cast<int16_t>(pcm[4 * frame + 2 * channel] | pcm[4 * frame + 2 * channel + 1] << 8);
}

std::vector<uint8_t> Frames(size_t count, int left, int right) {
  std::vector<uint8_t> pcm;
  for (size_t i = 0; i < count; ++i)
    for (int value : {left, right}) {
      pcm.push_back(static_cast<uint8_t>(value & 0xFF));
      pcm.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    }
  return pcm;
}

TEST(DeEmphasis, NoiseThroughTheFilterFollowsTheAnalogueCurveOnBothChannels) {
  std::vector<uint8_t> noise = NoiseSectors(300, 19);
  std::vector<uint8_t> out = Filtered(noise);
  // The pole and zero of the curve, and 12 kHz, where a bilinear transform of
  // it is 0.8 dB off.
  for (double hz : {20.0, 100.0, 1000.0, 3183.0, 5000.0, 8000.0, 10610.0, 12000.0, 14000.0, 16000.0})
    for (int channel : {0, 1}) {
      double measured = MeasuredGainDb(noise.data(), out.data(), noise.size() / 4, channel, hz);
      EXPECT_NEAR(measured, DeEmphasisCurveDb(hz), 0.1) << hz << " Hz, channel " << channel;
    }
}

TEST(DeEmphasis, BlocksOfAnySizeAndInPlaceGiveTheSamplesOfOneCall) {
  std::vector<uint8_t> noise = NoiseSectors(20, 7);
  std::vector<uint8_t> whole = Filtered(noise);
  std::vector<uint8_t> blocks = noise;
  TDeEmphasis filter;
  // The sizes fall just below, on and just above a sector. The zero checks that an empty block
  // leaves the filter's state alone; the loop still ends because i moves on even when done does
  // not.
  const size_t sizes[] = {1, kSectorFrames - 1, kSectorFrames, 0, kSectorFrames + 1, 3 * kSectorFrames, 2};
  size_t frames = noise.size() / 4;
  for (size_t done = 0, i = 0; done < frames; ++i) {
    size_t count = std::min(sizes[i % std::size(sizes)], frames - done);
    // Source and destination are the same memory, so the filter must read a sample before it
    // overwrites it.
    filter.Filter(blocks.data() + 4 * done, blocks.data() + 4 * done, count);
    done += count;
  }
  EXPECT_EQ(blocks, whole);
}

TEST(DeEmphasis, AfterAResetTheFilterStartsAfreshAsAtATracksStart) {
  std::vector<uint8_t> before = NoiseSectors(3, 1);
  std::vector<uint8_t> after = NoiseSectors(3, 2);
  std::vector<uint8_t> out(after.size());
  TDeEmphasis filter;
  std::vector<uint8_t> scratch(before.size());
  filter.Filter(before.data(), scratch.data(), before.size() / 4);
  // Without this call the output could not equal that of a new filter, as the second half of the
  // test shows.
  filter.Reset();
  filter.Filter(after.data(), out.data(), after.size() / 4);
  EXPECT_EQ(out, Filtered(after));

  // Without the reset the first samples still carry what came before.
  TDeEmphasis running;
  running.Filter(before.data(), scratch.data(), before.size() / 4);
  running.Filter(after.data(), out.data(), after.size() / 4);
  EXPECT_NE(Sample(out, 0, 0), Sample(Filtered(after), 0, 0));
}

// Full-scale steps from rail to rail, opposite on the two channels: every
// output moves monotonically towards the level of its run, never wraps past
// a rail, and settles exactly on it.
TEST(DeEmphasis, FullScaleStepsMoveFromRailToRailWithoutWrapping) {
  const int levels[] = {-32768, 32767, -32768, 32767};
  std::vector<uint8_t> input;
  for (int level : levels) {
    // The right channel gets the opposite rail, so a mix-up of the two channels' states would show
    // up.
    std::vector<uint8_t> run = Frames(200, level, level == 32767 ? -32768 : 32767);
    input.insert(input.end(), run.begin(), run.end());
  }
  std::vector<uint8_t> out = Filtered(input);
  for (int channel : {0, 1}) {
    // Zero is the level a new filter starts from, so the first run has to go down from there.
    int previous = 0;
    for (size_t frame = 0; frame < out.size() / 4; ++frame) {
      int target = Sample(input, frame, channel), now = Sample(out, frame, channel);
      // The step is multiplied by the direction of the target, so one comparison covers rising and
      // falling runs. A wrap past 32767 would appear as a large step the wrong way.
      ASSERT_GE((now - previous) * (target > 0 ? 1 : -1), 0) << "channel " << channel << ", frame " << frame;
      // Checked on the last frame of each 200-frame run, which is how long the filter has to reach
      // the rail exactly.
      if (frame % 200 == 199) ASSERT_EQ(now, target) << "channel " << channel << ", frame " << frame;
      previous = now;
    }
  }
}

}  // namespace
