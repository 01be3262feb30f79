// Secure reading's rule of agreement. A drive reading a scratched disc may
// hand over a wrong sector and say nothing, or read it right only the
// second time; a rip takes a sector only when two reads of it gave the same
// samples. Portable; allocates nothing: the reads are kept in slots the
// caller owns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/toc.h"

// How reading one sector securely ended.
enum class TSectorAgreement : uint8_t {
  Agreed,       // two reads gave the same samples: those are the sector's
  NeverAgreed,  // the attempts ran out with no two reads alike
  ReadFailed,   // a read failed outright (the drive said so)
};

// Reads made of one sector whose first two differ: those two, then up to
// ReadRetries more (at least one), never more than the slots kept for them.
constexpr uint32_t kMaxSectorVotes = 16;
uint32_t SecureAttempts(int read_retries);

// The reads of one sector so far, in capacity slots of kSectorBytes each.
class TSectorVotes {
 public:
  TSectorVotes(uint8_t* slots, uint32_t capacity) : slots_(slots), capacity_(capacity) {}

  // Where the next read goes; null when every slot holds one.
  uint8_t* NextSlot() const { return reads_ < capacity_ ? slots_ + size_t{reads_} * kSectorBytes : nullptr; }
  // Counts the read just made into NextSlot(); true when it equals one made
  // before, which Agreed() then gives.
  bool Add();
  const uint8_t* Agreed() const { return agreed_; }
  uint32_t Reads() const { return reads_; }

 private:
  uint8_t* slots_;
  uint32_t capacity_;
  uint32_t reads_ = 0;
  const uint8_t* agreed_ = nullptr;
};

// Reads one sector with read(slot) (true when the drive delivered it into
// slot) until two reads agree, at most `attempts` reads in all, counting
// those already in votes.
template <typename Read>
TSectorAgreement AgreeOnSector(TSectorVotes& votes, uint32_t attempts, Read read) {
  while (!votes.Agreed()) {
    uint8_t* slot = votes.NextSlot();
    if (!slot || votes.Reads() >= attempts) return TSectorAgreement::NeverAgreed;
    if (!read(slot)) return TSectorAgreement::ReadFailed;
    votes.Add();
  }
  return TSectorAgreement::Agreed;
}
