// The de-emphasis filter for tracks mastered with pre-emphasis: undoes the
// 50/15 us treble boost as a CD player does, on 16-bit stereo samples.
// Integer arithmetic only, so that the plug-in and the native tests give the
// same samples bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>

class TDeEmphasis {
 public:
  // Forgets the samples before: at the start of a track and after a seek,
  // whose audio does not follow what was filtered last.
  void Reset();
  // Filters frames stereo frames of little-endian 16-bit samples (left, then
  // right) from in into out, which may be the same place. The state carries
  // over to the next call, so a stream gives the same samples in blocks of
  // any size.
  void Filter(const uint8_t* in, uint8_t* out, size_t frames);

 private:
  struct Channel {
    int32_t last_input = 0;
    int32_t last_output = 0;  // with 15 bits below the sample's unit
  };
  Channel channels_[2];
};
