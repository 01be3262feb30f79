// The rule of agreement of secure reading: a sector counts only when two
// reads of it gave the same samples, within the attempts the drive's
// ReadRetries allow.
#include "playback/secure_read.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> SectorOf(uint8_t fill) { return std::vector<uint8_t>(kSectorBytes, fill); }

TEST(SecureRead, ASectorCountsOnceTwoReadsAgree) {
  // The jitter copy differs from good in a single bit of byte 1000, so a compare that looked at
  // only part of the sector could take the two for equal.
  const std::vector<uint8_t> good = SectorOf(0x11), wrong = SectorOf(0x22), jitter = [] {
    std::vector<uint8_t> sector = SectorOf(0x11);
    sector[1000] ^= 1;  // one sample off
    return sector;
  }();
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> reads;  // what the drive gives, in order; empty: the read fails
    uint32_t attempts;
    TSectorAgreement agreement;
    // Counts only the reads that filled a slot. In the failing case the callback runs twice, but
    // the second call returns false, so one read is expected.
    uint32_t reads_made;
  } cases[] = {
      {"two reads alike", {good, good}, 5, TSectorAgreement::Agreed, 2},
      {"a wrong first read, then two alike", {wrong, good, good}, 5, TSectorAgreement::Agreed, 3},
      {"one outlier between two alike", {good, wrong, good}, 5, TSectorAgreement::Agreed, 3},
      {"a sample off counts as a difference", {good, jitter, jitter}, 5, TSectorAgreement::Agreed, 3},
      {"never two alike within the attempts", {good, wrong, jitter, SectorOf(0x33)}, 4,
       TSectorAgreement::NeverAgreed, 4},
      {"the attempts bound the reads", {good, wrong, good}, 2, TSectorAgreement::NeverAgreed, 2},
      {"a read that fails ends it", {good, {}}, 5, TSectorAgreement::ReadFailed, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> slots(kMaxSectorVotes * kSectorBytes);
    TSectorVotes votes(slots.data(), kMaxSectorVotes);
    size_t next = 0;
    // The callback plays the drive and hands out the case's reads in order. at() throws when one
    // more read is asked for than the case lists, so a surplus request fails the test.
    TSectorAgreement agreement = AgreeOnSector(votes, c.attempts, [&](uint8_t* slot) {
      const std::vector<uint8_t>& read = c.reads.at(next++);
      if (read.empty()) return false;
      std::memcpy(slot, read.data(), kSectorBytes);
      return true;
    });
    EXPECT_EQ(agreement, c.agreement);
    EXPECT_EQ(votes.Reads(), c.reads_made);
    if (agreement == TSectorAgreement::Agreed) {
      // The last read made is the one that completed the pair: with wrong, good, good it is index
      // 2, and its bytes must be the ones Agreed() points to.
      const std::vector<uint8_t>& expected = c.reads[c.reads_made - 1];
      EXPECT_EQ(std::memcmp(votes.Agreed(), expected.data(), kSectorBytes), 0) << "the samples two reads gave";
    }
  }
}

// The attempts are two reads plus the retries, with the retries raised to at least 1: -1 and 1
// both give 3, and 5 gives 7. The sum is capped at kMaxSectorVotes.
TEST(SecureRead, TwoReadsThatDifferAreFollowedByReadRetriesMoreWithinTheSlots) {
  EXPECT_EQ(SecureAttempts(-1), 3u);
  EXPECT_EQ(SecureAttempts(1), 3u);
  EXPECT_EQ(SecureAttempts(5), 7u);
  EXPECT_EQ(SecureAttempts(1000), kMaxSectorVotes);
  // With the slots full, no read is asked for.
  std::vector<uint8_t> slots(2 * kSectorBytes);
  TSectorVotes votes(slots.data(), 2);
  int asked = 0;
  uint8_t fill = 0;
  // Ten attempts are allowed but there are only two slots. The fills 1 and 2 differ, so nothing
  // agrees, and a third read would have no slot to go to.
  EXPECT_EQ(AgreeOnSector(votes, 10, [&](uint8_t* slot) {
              ++asked;
              std::memset(slot, ++fill, kSectorBytes);
              return true;
            }),
            TSectorAgreement::NeverAgreed);
  EXPECT_EQ(asked, 2);
}

}  // namespace
