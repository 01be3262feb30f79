/*
 * Decides from the reads of one sector made so far whether its samples are taken, read again or
 * given up.
 */
#include "playback/sector_agreement.h"

#include <cstring>

#include "device/toc.h"

bool SameSamples(const uint8_t* a, const uint8_t* b) {
  // A word at a time and without a branch per word: a compare runs for
  // every sector of a compared rip.
  uint32_t differ = 0;
  for (uint32_t i = 0; i < kSectorBytes; i += 4) {
    uint32_t x, y;
    std::memcpy(&x, a + i, 4);
    std::memcpy(&y, b + i, 4);
    // A differing bit stays set here, so one test after the loop is enough.
    differ |= x ^ y;
  }
  return differ == 0;
}

// A setting of 0 or 1 gives 3 reads, 5 gives 7.
size_t SectorReadLimit(int read_retries) { return 2 + static_cast<size_t>(read_retries < 1 ? 1 : read_retries); }

TSectorVerdict JudgeSector(const TSectorCopy* reads, size_t count, size_t read_limit, bool pointers_vouch,
                           size_t& agreed) {
  if (count == 1 && pointers_vouch && !reads[0].flagged) {
    agreed = 0;
    return TSectorVerdict::Agreed;
  }
  if (count > 0) {
    const TSectorCopy& newest = reads[count - 1];
    if (!newest.flagged) {
      for (size_t i = 0; i + 1 < count; ++i) {
        if (!reads[i].flagged && SameSamples(reads[i].samples, newest.samples)) {
          agreed = i;
          return TSectorVerdict::Agreed;
        }
      }
    }
  }
  // Checked after the comparison, so a match on the last permitted read still counts.
  return count >= read_limit ? TSectorVerdict::NeverAgreed : TSectorVerdict::ReadAgain;
}
