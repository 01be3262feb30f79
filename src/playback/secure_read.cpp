/*
 * Compares each new read of a sector with the earlier ones and keeps the first match.
 */
#include "playback/secure_read.h"

#include <cstring>

uint32_t SecureAttempts(int read_retries) {
  uint32_t rereads = read_retries < 1 ? 1 : static_cast<uint32_t>(read_retries);
  // 3 retries give 5 attempts; 14 or more give 16.
  return rereads < kMaxSectorVotes - 2 ? 2 + rereads : kMaxSectorVotes;
}

bool TSectorVotes::Add() {
  // The caller has filled NextSlot() before calling.
  if (reads_ >= capacity_) return false;
  const uint8_t* added = slots_ + size_t{reads_} * kSectorBytes;
  for (uint32_t i = 0; i < reads_ && !agreed_; ++i) {
    const uint8_t* earlier = slots_ + size_t{i} * kSectorBytes;
    if (std::memcmp(earlier, added, kSectorBytes) == 0) agreed_ = earlier;
  }
  ++reads_;
  return agreed_ != nullptr;
}
