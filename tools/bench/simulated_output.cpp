/*
 * Models a playing buffer with two running totals, bytes written and bytes played, and no audio
 * data. Update moves the played total up to the present, and the other methods call it before they
 * read or change an open stream, so that past time is charged under the old state. It never lets
 * the played total pass the written one, which the subtraction in Buffered relies on.
 */
#include "simulated_output.h"

#include <algorithm>

namespace {
constexpr uint64_t kScale = 1000000;  // played_scaled_ units per byte
}

SimulatedOutput::SimulatedOutput(OutputClock clock, double speed, uint32_t capacity_bytes)
    : clock_(clock), speed_(speed > 0 ? speed : 1), capacity_(capacity_bytes) {}

uint64_t SimulatedOutput::NowMicroseconds() const {
  if (clock_ == OutputClock::Manual) return manual_us_;
  auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start_);
  double factor = clock_ == OutputClock::Faster ? speed_ : 1;
  return static_cast<uint64_t>(static_cast<double>(elapsed.count()) * factor);
}

void SimulatedOutput::Update() {
  uint64_t now = NowMicroseconds();
  uint64_t elapsed_us = now - last_update_us_;
  // Moved on even while closed or paused, so that idle time is not played later in one leap.
  last_update_us_ = now;
  if (!open_ || paused_) return;
  uint64_t limit = written_ * kScale;
  if (clock_ == OutputClock::Instant) {
    played_scaled_ = limit;
    return;
  }
  // bytes_per_second_ bytes per second is that many scaled units per microsecond.
  played_scaled_ = std::min(limit, played_scaled_ + elapsed_us * bytes_per_second_);
}

void SimulatedOutput::Open(int sample_rate, int channels, int bits) {
  Update();
  int64_t rate = int64_t{sample_rate} * channels * (bits / 8);
  // A rate that is not positive or too large falls back to 16-bit stereo at 44100 Hz, which keeps
  // the divisor in OutputTimeMs above zero.
  bytes_per_second_ = rate > 0 && rate <= 0x7FFFFFFF ? static_cast<uint32_t>(rate) : 44100 * 4;
  open_ = true;
  paused_ = false;
  base_time_ms_ = 0;
  written_ = 0;
  played_scaled_ = 0;
}

void SimulatedOutput::Close() {
  Update();
  open_ = false;
  written_ = 0;
  played_scaled_ = 0;
}

uint32_t SimulatedOutput::Buffered() {
  Update();
  return static_cast<uint32_t>(written_ - played_scaled_ / kScale);
}

uint32_t SimulatedOutput::Room() {
  if (!open_) return 0;
  uint32_t buffered = Buffered();
  return buffered >= capacity_ ? 0 : capacity_ - buffered;
}

void SimulatedOutput::Write(uint32_t bytes) {
  Update();
  if (!open_) return;
  written_ += bytes;
  // The first Update charged past time to the old content; this one lets the Instant clock play
  // the new bytes at once.
  Update();
}

bool SimulatedOutput::IsPlaying() { return open_ && Buffered() > 0; }

void SimulatedOutput::Pause(bool paused) {
  Update();
  paused_ = paused;
}

void SimulatedOutput::Flush(int time_ms) {
  Update();
  base_time_ms_ = time_ms;
  written_ = 0;
  played_scaled_ = 0;
}

int SimulatedOutput::OutputTimeMs() {
  Update();
  uint64_t played_ms = played_scaled_ / kScale * 1000 / bytes_per_second_;
  return static_cast<int>(base_time_ms_ + static_cast<int64_t>(played_ms));
}

void SimulatedOutput::Advance(uint32_t milliseconds) {
  // Only the clock moves here; the next Update does the playing.
  if (clock_ == OutputClock::Manual) manual_us_ += uint64_t{milliseconds} * 1000;
}
