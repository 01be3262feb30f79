#include "device/c2_pointers.h"

#include <cstring>

bool C2FlagsByte(const uint8_t* pointers, uint32_t byte) {
  return (pointers[byte / 8] & (0x80u >> (byte % 8))) != 0;
}

bool C2FlagsFrame(const uint8_t* pointers, uint32_t frame) {
  uint8_t half = frame % 2 == 0 ? 0xF0 : 0x0F;
  return (pointers[frame / 2] & half) != 0;
}

bool C2FlagsSector(const uint8_t* pointers) {
  // A word at a time: every sector of a rip with pointers is looked at.
  uint32_t any = 0;
  uint32_t i = 0;
  for (; i + 4 <= kC2PointerBytes; i += 4) {
    uint32_t word;
    std::memcpy(&word, pointers + i, 4);
    any |= word;
  }
  for (; i < kC2PointerBytes; ++i) any |= pointers[i];
  return any != 0;
}

void SplitC2Answer(uint8_t* answer, uint32_t count, bool* flagged) {
  // Sector i moves down from i x 2646 to i x 2352: in ascending order a
  // move never overwrites a sector or pointers not yet looked at.
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* sector = answer + static_cast<size_t>(i) * kSectorWithC2Bytes;
    flagged[i] = C2FlagsSector(sector + kSectorBytes);
    std::memmove(answer + static_cast<size_t>(i) * kSectorBytes, sector, kSectorBytes);
  }
}

bool CdReadFeatureOf(const uint8_t* answer, uint32_t length, bool& says_c2) {
  constexpr uint32_t kHeaderBytes = 8;
  if (length < kHeaderBytes) return false;
  uint64_t told = 4 + (uint64_t{answer[0]} << 24 | uint32_t{answer[1]} << 16 | uint32_t{answer[2]} << 8 | answer[3]);
  uint64_t end = told < length ? told : length;
  for (uint64_t at = kHeaderBytes; at + 4 <= end; at += 4 + uint64_t{answer[at + 3]}) {
    const uint8_t* descriptor = answer + at;
    bool cd_read = (uint32_t{descriptor[0]} << 8 | descriptor[1]) == 0x001E;
    if (cd_read && descriptor[3] >= 4 && at + 8 <= end) {
      says_c2 = (descriptor[4] & 0x02) != 0;
      return true;
    }
  }
  return false;
}

bool CapabilitiesSayC2(const uint8_t* answer, uint32_t length) {
  constexpr uint32_t kHeaderBytes = 8;
  if (length < kHeaderBytes) return false;
  uint32_t page = kHeaderBytes + (uint32_t{answer[6]} << 8 | answer[7]);  // past the block descriptors
  if (page + 6 > length || (answer[page] & 0x3F) != 0x2A) return false;
  return (answer[page + 5] & 0x10) != 0;
}
