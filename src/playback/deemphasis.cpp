#include "playback/deemphasis.h"

namespace {

// y[n] = b0 x[n] + b1 x[n-1] + p y[n-1], coefficients in units of 2^-15.
// They are the minimax fit of one first-order section to the analogue curve
// |H(f)|^2 = (1 + (2 pi f 15us)^2) / (1 + (2 pi f 50us)^2) at 44.1 kHz over
// 20 Hz to 16 kHz, with unity gain at 0 Hz (scripts/fit-deemphasis): within
// 0.03 dB of it. A bilinear transform of the analogue filter is 0.8 dB off at
// 12 kHz. b0 + b1 + p = 2^15 gives exactly unity gain at 0 Hz, and since the
// impulse response is positive throughout, the output never leaves the range
// of the input but for its rounding.
constexpr int32_t kB0 = 15143;
constexpr int32_t kB1 = -3067;
constexpr int32_t kPole = 20692;
static_assert(kB0 + kB1 + kPole == 1 << 15, "unity gain at 0 Hz");

constexpr int kFractionBits = 15;
constexpr int64_t kUnit = int64_t{1} << kFractionBits;
constexpr int64_t kHalfOutput = int64_t{1} << (2 * kFractionBits - 1);

int32_t SampleAt(const uint8_t* bytes) { return static_cast<int16_t>(bytes[0] | bytes[1] << 8); }

void StoreSample(int32_t value, uint8_t* bytes) {
  if (value > 32767) value = 32767;
  if (value < -32768) value = -32768;
  uint16_t bits = static_cast<uint16_t>(value);
  bytes[0] = static_cast<uint8_t>(bits);
  bytes[1] = static_cast<uint8_t>(bits >> 8);
}

int32_t FilterSample(int32_t input, int32_t& last_input, int32_t& last_output) {
  // Both input terms fit 31 bits; the sum is in units of 2^-30.
  int64_t sum = int64_t{kB0 * input + kB1 * last_input} * kUnit + int64_t{kPole} * last_output;
  last_input = input;
  last_output = static_cast<int32_t>(sum >> kFractionBits);
  return static_cast<int32_t>((sum + kHalfOutput) >> (2 * kFractionBits));
}

}  // namespace

void TDeEmphasis::Reset() {
  for (Channel& channel : channels_) channel = Channel{};
}

void TDeEmphasis::Filter(const uint8_t* in, uint8_t* out, size_t frames) {
  // The state in locals while the loop runs, so that it stays in registers.
  Channel left = channels_[0], right = channels_[1];
  for (size_t frame = 0; frame < frames; ++frame, in += 4, out += 4) {
    int32_t left_input = SampleAt(in), right_input = SampleAt(in + 2);
    StoreSample(FilterSample(left_input, left.last_input, left.last_output), out);
    StoreSample(FilterSample(right_input, right.last_input, right.last_output), out + 2);
  }
  channels_[0] = left;
  channels_[1] = right;
}
