#include "playback/sector_agreement.h"

#include <cstring>

#include "device/toc.h"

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
        if (!reads[i].flagged && std::memcmp(reads[i].samples, newest.samples, kSectorBytes) == 0) {
          agreed = i;
          return TSectorVerdict::Agreed;
        }
      }
    }
  }
  return count >= read_limit ? TSectorVerdict::NeverAgreed : TSectorVerdict::ReadAgain;
}
