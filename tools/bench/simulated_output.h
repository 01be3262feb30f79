// The sound card behind the recording host's output module: a bounded buffer
// that plays (drains) at the stream's byte rate on a simulated clock. It knows
// nothing of the host records; the recording host locks around every call.
#pragma once

#include <chrono>
#include <cstdint>

enum class OutputClock {
  RealTime,  // plays as fast as a real sound card
  Faster,    // plays `speed` times faster than real time
  Instant,   // everything written has been played at once
  Manual,    // time moves only when the test calls Advance
};

class SimulatedOutput {
 public:
  SimulatedOutput(OutputClock clock, double speed, uint32_t capacity_bytes);

  // Opening starts an empty, unpaused stream at time 0.
  void Open(int sample_rate, int channels, int bits);
  void Close();
  bool IsOpen() const { return open_; }

  // Free space in the buffer now. Zero while closed.
  uint32_t Room();
  // Puts bytes into the buffer, even beyond its capacity (the caller decides
  // whether that breaks its contract); nothing is taken while closed.
  void Write(uint32_t bytes);
  uint32_t Buffered();
  bool IsPlaying();

  // While paused the clock moves on but nothing plays.
  void Pause(bool paused);
  bool IsPaused() const { return paused_; }
  // Drops what the buffer holds; play time counts on from time_ms.
  void Flush(int time_ms);
  // Milliseconds played since Open, or since the last Flush plus its time.
  int OutputTimeMs();

  // Moves the manual clock; no effect on the other clocks.
  void Advance(uint32_t milliseconds);

 private:
  uint64_t NowMicroseconds() const;
  // Plays what the clock allows since the last update.
  void Update();

  OutputClock clock_;
  double speed_;
  uint32_t capacity_;
  uint32_t bytes_per_second_ = 44100 * 2 * 2;
  bool open_ = false;
  bool paused_ = false;
  int base_time_ms_ = 0;
  uint64_t written_ = 0;
  // Played amount in bytes times 1000000, so that short clock steps add up exactly.
  uint64_t played_scaled_ = 0;
  uint64_t manual_us_ = 0;
  uint64_t last_update_us_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};
