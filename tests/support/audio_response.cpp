/*
 * Makes test noise and measures a filter's gain at one frequency, beside the analogue curve to
 * compare it with. MeasuredGainDb correlates input and output segment by segment, so both streams
 * must be aligned frame for frame.
 */
#include "audio_response.h"

#include <cmath>
#include <complex>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 44100;
constexpr size_t kSegmentFrames = 8192;

// A stereo frame takes four bytes, the left sample first; joining the bytes by hand keeps the
// result independent of the host's byte order.
int16_t SampleAt(const uint8_t* pcm, size_t frame, int channel) {
  const uint8_t* bytes = pcm + 4 * frame + 2 * channel;
  return static_cast<int16_t>(bytes[0] | bytes[1] << 8);
}

}  // namespace

std::vector<uint8_t> NoiseSectors(uint32_t count, uint32_t seed) {
  // The engine's numbers are fixed by the standard; the library's
  // distributions are not, so the range is taken by hand.
  std::mt19937 random(seed);
  std::vector<uint8_t> pcm(size_t{count} * 2352);
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
    // The remainder runs from 0 to 24000, so 0 becomes -12000, stored as bytes 20 D1.
    auto value = static_cast<uint16_t>(static_cast<int32_t>(random() % 24001) - 12000);
    pcm[i] = static_cast<uint8_t>(value);
    pcm[i + 1] = static_cast<uint8_t>(value >> 8);
  }
  return pcm;
}

double DeEmphasisCurveDb(double hz) {
  double w = 2 * kPi * hz;
  return 10 * std::log10((1 + std::pow(w * 15e-6, 2)) / (1 + std::pow(w * 50e-6, 2)));
}

double MeasuredGainDb(const uint8_t* input, const uint8_t* output, size_t frames, int channel, double hz) {
  std::complex<double> cross = 0;
  double input_power = 0;
  const std::complex<double> turn = std::polar(1.0, -2 * kPi * hz / kRate);
  // Segments overlap by half: 16384 frames give starts 0, 4096 and 8192. Under 8192 frames none
  // runs and the result is not a number.
  for (size_t start = 0; start + kSegmentFrames <= frames; start += kSegmentFrames / 2) {
    std::complex<double> x = 0, y = 0, phase = 1;
    for (size_t n = 0; n < kSegmentFrames; ++n) {
      double window = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(n) / kSegmentFrames);
      x += window * SampleAt(input, start + n, channel) * phase;
      y += window * SampleAt(output, start + n, channel) * phase;
      phase *= turn;
    }
    cross += y * std::conj(x);
    input_power += std::norm(x);
  }
  return 20 * std::log10(std::abs(cross) / input_power);
}
