// Measuring what a filter did to audio: noise to play through it, the gain it
// had at one frequency, and the analogue de-emphasis curve it is held to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// count sectors of white noise (16-bit stereo, little-endian, each channel
// uniform within +-12000, so that no filter near unity gain clips), the same
// for a seed on every platform.
std::vector<uint8_t> NoiseSectors(uint32_t count, uint32_t seed);

// The gain in dB of the 50/15 us de-emphasis of the CD standard at hz:
// 10 log10((1 + (2 pi f 15us)^2) / (1 + (2 pi f 50us)^2)).
double DeEmphasisCurveDb(double hz);

// The gain in dB from input to output at hz (44.1 kHz) on one channel (0 left,
// 1 right) of two streams of frames stereo frames, as the ratio of their
// cross-spectrum to the input's spectrum over windowed, overlapping segments.
// The streams must be long enough for a few segments of 8192 frames.
double MeasuredGainDb(const uint8_t* input, const uint8_t* output, size_t frames, int channel, double hz);
