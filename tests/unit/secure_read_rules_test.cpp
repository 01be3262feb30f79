#include <gtest/gtest.h>

#include <vector>

#include "device/c2_pointers.h"
#include "device/command_blocks.h"
#include "playback/sector_agreement.h"

namespace {

// Sector contents by letter: equal letters are equal bytes; a '*' after a
// letter marks the read as flagged by its C2 pointers.
struct TReadsCase {
  const char* reads;
  size_t limit;
  bool pointers_vouch;
  TSectorVerdict verdict;
  size_t agreed;  // for Agreed: index of the read taken
};

std::vector<TSectorCopy> CopiesOf(const char* reads, std::vector<std::vector<uint8_t>>& store) {
  std::vector<TSectorCopy> copies;
  for (const char* c = reads; *c; ++c) {
    if (*c == '*') {
      copies.back().flagged = true;
      continue;
    }
    // Reads differ in the sector's last byte only, as a sample off does:
    // the whole sector is compared.
    store.emplace_back(kSectorBytes, uint8_t{0x5A});
    store.back()[kSectorBytes - 1] = static_cast<uint8_t>(*c);
    copies.push_back(TSectorCopy{store.back().data(), false});
  }
  return copies;
}

TEST(SectorAgreement, VerdictAfterEachRead) {
  const TReadsCase cases[] = {
      {"A", 4, false, TSectorVerdict::ReadAgain, 0},     // one read proves nothing
      {"AA", 4, false, TSectorVerdict::Agreed, 0},       // two agreeing reads
      {"AB", 4, false, TSectorVerdict::ReadAgain, 0},    // a mismatch asks for more
      {"ABA", 4, false, TSectorVerdict::Agreed, 0},      // one outlier among three
      {"ABB", 4, false, TSectorVerdict::Agreed, 1},
      {"ABC", 3, false, TSectorVerdict::NeverAgreed, 0}, // the limit reached
      {"ABCD", 4, false, TSectorVerdict::NeverAgreed, 0},
      {"ABC", 4, false, TSectorVerdict::ReadAgain, 0},   // under the limit
      {"ABCA", 4, false, TSectorVerdict::Agreed, 0},     // the last read allowed agrees
      {"A*A", 4, false, TSectorVerdict::ReadAgain, 0},   // a flagged read never agrees
      {"AA*", 4, false, TSectorVerdict::ReadAgain, 0},
      {"A*A*A", 5, false, TSectorVerdict::ReadAgain, 0},  // one clean read only
      {"A*A*AA", 5, false, TSectorVerdict::Agreed, 2},
      {"A*A*", 2, false, TSectorVerdict::NeverAgreed, 0},
      {"A", 4, true, TSectorVerdict::Agreed, 0},         // pointers vouch for a clean first read
      {"A*", 4, true, TSectorVerdict::ReadAgain, 0},
      {"A*A", 4, true, TSectorVerdict::ReadAgain, 0},    // after a flag, two clean reads must agree
      {"A*AA", 4, true, TSectorVerdict::Agreed, 1},
      {"A*BA", 4, true, TSectorVerdict::ReadAgain, 0},
  };
  for (const TReadsCase& c : cases) {
    std::vector<std::vector<uint8_t>> store;
    store.reserve(8);
    std::vector<TSectorCopy> copies = CopiesOf(c.reads, store);
    size_t agreed = 99;
    EXPECT_EQ(JudgeSector(copies.data(), copies.size(), c.limit, c.pointers_vouch, agreed), c.verdict) << c.reads;
    if (c.verdict == TSectorVerdict::Agreed) EXPECT_EQ(agreed, c.agreed) << c.reads;
  }
}

TEST(SectorAgreement, ReadLimitIsTwoReadsAndTheRetries) {
  EXPECT_EQ(SectorReadLimit(0), 3u);  // a hand-edited 0 still outvotes one outlier
  EXPECT_EQ(SectorReadLimit(1), 3u);
  EXPECT_EQ(SectorReadLimit(5), 7u);
  EXPECT_EQ(SectorReadLimit(100), 102u);
}

TEST(C2Pointers, BitsToBytesAndFrames) {
  uint8_t pointers[kC2PointerBytes] = {};
  EXPECT_FALSE(C2FlagsSector(pointers));
  struct {
    uint32_t byte;  // the one byte of the sector flagged
    uint32_t pointer_byte;
    uint8_t bit;
    uint32_t frame;
  } cases[] = {
      {0, 0, 0x80, 0}, {3, 0, 0x10, 0}, {4, 0, 0x08, 1}, {7, 0, 0x01, 1},
      {8, 1, 0x80, 2}, {2351, 293, 0x01, 587}, {1000, 125, 0x80, 250},
  };
  for (const auto& c : cases) {
    std::fill(std::begin(pointers), std::end(pointers), 0);
    pointers[c.pointer_byte] = c.bit;
    EXPECT_TRUE(C2FlagsSector(pointers)) << c.byte;
    for (uint32_t b = 0; b < kSectorBytes; ++b) ASSERT_EQ(C2FlagsByte(pointers, b), b == c.byte) << c.byte << " " << b;
    for (uint32_t f = 0; f < kSectorFrames; ++f) ASSERT_EQ(C2FlagsFrame(pointers, f), f == c.frame) << c.byte << " " << f;
  }
}

TEST(C2Pointers, SplitAnswerPacksSamplesAndFlagsSectors) {
  constexpr uint32_t kCount = 3;
  std::vector<uint8_t> answer(kCount * kSectorWithC2Bytes, 0);
  for (uint32_t i = 0; i < kCount; ++i) {
    uint8_t* sector = answer.data() + i * kSectorWithC2Bytes;
    for (uint32_t b = 0; b < kSectorBytes; ++b) sector[b] = static_cast<uint8_t>(i * 7 + b);
  }
  answer[1 * kSectorWithC2Bytes + kSectorBytes + 293] = 0x01;  // sector 1's last byte
  bool flagged[kCount] = {};
  SplitC2Answer(answer.data(), kCount, flagged);
  EXPECT_FALSE(flagged[0]);
  EXPECT_TRUE(flagged[1]);
  EXPECT_FALSE(flagged[2]);
  for (uint32_t i = 0; i < kCount; ++i)
    for (uint32_t b = 0; b < kSectorBytes; ++b)
      ASSERT_EQ(answer[i * kSectorBytes + b], static_cast<uint8_t>(i * 7 + b)) << i << " " << b;
}

}  // namespace

namespace {

TEST(C2Pointers, TheCapabilitiesPageSaysWhetherTheDriveGivesThem) {
  auto answer = [](uint16_t descriptors, uint8_t page_code, uint8_t byte5) {
    std::vector<uint8_t> a(kCapabilitiesLength, 0);
    a[6] = static_cast<uint8_t>(descriptors >> 8);
    a[7] = static_cast<uint8_t>(descriptors);
    a[8 + descriptors] = page_code;
    a[8 + descriptors + 5] = byte5;
    return a;
  };
  struct {
    const char* what;
    std::vector<uint8_t> answer;
    uint32_t length;
    bool c2;
  } cases[] = {
      {"C2 bit set", answer(0, 0x2A, 0x13), kCapabilitiesLength, true},
      {"C2 bit clear", answer(0, 0x2A, 0x03), kCapabilitiesLength, false},
      {"saveable page code bit", answer(0, 0x80 | 0x2A, 0x10), kCapabilitiesLength, true},
      {"past 8 bytes of block descriptors", answer(8, 0x2A, 0x10), kCapabilitiesLength, true},
      {"another page", answer(0, 0x0E, 0x10), kCapabilitiesLength, false},
      {"answer cut before byte 5", answer(0, 0x2A, 0x10), 13, false},
      {"header only", answer(0, 0x2A, 0x10), 8, false},
      {"descriptors said to run past the answer", answer(0, 0x2A, 0x10), kCapabilitiesLength, false},
  };
  cases[7].answer[6] = 0xFF;
  for (const auto& c : cases) EXPECT_EQ(CapabilitiesSayC2(c.answer.data(), c.length), c.c2) << c.what;
}

TEST(C2Pointers, TheCdReadFeatureSaysWhetherTheDriveGivesThem) {
  // The feature header (its data length counts from byte 4), then one descriptor.
  auto answer = [](uint16_t feature, uint8_t additional, uint8_t flags) {
    std::vector<uint8_t> a(kConfigurationLength, 0);
    a[3] = static_cast<uint8_t>(4 + 4 + additional);
    a[8] = static_cast<uint8_t>(feature >> 8);
    a[9] = static_cast<uint8_t>(feature);
    a[10] = 0x09;
    a[11] = additional;
    a[12] = flags;
    return a;
  };
  struct {
    const char* what;
    std::vector<uint8_t> answer;
    uint32_t length;
    bool listed, c2;
  } cases[] = {
      {"C2 flags set", answer(0x1E, 4, 0x03), kConfigurationLength, true, true},
      {"C2 flags clear", answer(0x1E, 4, 0x01), kConfigurationLength, true, false},
      {"another feature", answer(0x1D, 4, 0x02), kConfigurationLength, false, false},
      {"the header alone", answer(0x1E, 4, 0x02), 8, false, false},
      {"a descriptor without its data", answer(0x1E, 0, 0x02), kConfigurationLength, false, false},
      {"cut before the flags", answer(0x1E, 4, 0x02), 12, false, false},
  };
  cases[3].answer[3] = 4;  // and its data length says so
  for (const auto& c : cases) {
    bool c2 = false;
    EXPECT_EQ(CdReadFeatureOf(c.answer.data(), c.length, c2), c.listed) << c.what;
    EXPECT_EQ(c2, c.c2) << c.what;
  }
}

}  // namespace
