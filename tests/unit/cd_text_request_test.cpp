/*
 * Checks how a CD-Text answer is fetched through a callable that fills a buffer of a given
 * allocation and reports the bytes received. DriveRequests turns the virtual drive into such a
 * callable and notes each allocation, so a test sees how many requests were sent and how large
 * they were. A scripted callable takes the drive's place for answers whose announced and delivered
 * lengths disagree.
 */
#include "device/cd_text_request.h"

#include <gtest/gtest.h>

#include <vector>

#include "cd_text_packs.h"
#include "device/command_blocks.h"
#include "virtual_drive.h"

namespace {

// The steps against the virtual drive, as the pass-through sends them.
struct DriveRequests {
  VirtualDrive& drive;
  std::vector<uint16_t> allocations;

  // The callable holds a pointer to this object, so the object must outlive it.
  TCdTextRequest Request() {
    return [this](uint8_t* buffer, uint16_t allocation, uint32_t& received) {
      allocations.push_back(allocation);
      uint8_t cdb[16];
      uint8_t length = BuildReadCdText(cdb, allocation);
      ScsiOutcome outcome = drive.Execute(cdb, length, buffer, allocation);
      received = outcome.transferred;
      return outcome.Good();
    };
  }
};

std::vector<uint8_t> SomePacks(unsigned tracks) {
  CdTextBlockNames names;
  names.titles.push_back("Album");
  for (unsigned t = 1; t <= tracks; ++t) names.titles.push_back("Title of track " + std::to_string(t));
  return BuildCdTextPacks({names});
}

TEST(CdTextRequest, HeaderThenTheWholeAnswer) {
  VirtualDrive drive;
  drive.SetRaisesUnitAttention(false);  // the steps alone; the transports resend after it
  DiscModel disc = MakeAudioDisc({100});
  disc.cd_text = SomePacks(20);
  drive.InsertDisc(disc);
  DriveRequests requests{drive, {}};
  std::vector<uint8_t> packs;
  ASSERT_TRUE(ReadCdTextAnswer(requests.Request(), packs));
  EXPECT_EQ(packs, disc.cd_text);
  // The first request asks for the 4 header bytes alone; the length found there sizes the second,
  // which fetches the header again with the packs.
  EXPECT_EQ(requests.allocations, (std::vector<uint16_t>{4, static_cast<uint16_t>(4 + disc.cd_text.size())}));
}

TEST(CdTextRequest, RefusalsAndOddAnswers) {
  VirtualDrive drive;
  drive.InsertDisc(MakeAudioDisc({100}));  // no CD-Text: ILLEGAL REQUEST
  DriveRequests requests{drive, {}};
  // Starts non-empty to show that a refusal clears the packs.
  std::vector<uint8_t> packs = {1};
  EXPECT_FALSE(ReadCdTextAnswer(requests.Request(), packs));
  EXPECT_TRUE(packs.empty());
  EXPECT_EQ(requests.allocations.size(), 1u);  // no second request after a refusal

  // The announced length counts what follows its own two bytes. So 2 + 20 promises 20 bytes of
  // packs, of which one whole 18-byte pack is kept.
  struct Case {
    const char* what;
    std::vector<uint8_t> header;   // the first answer
    std::vector<uint8_t> answer;   // the second; empty: not asked
    bool ok;
    size_t pack_bytes;
  } cases[] = {
      {"no packs announced", {0, 2, 0, 0}, {}, true, 0},
      {"length below its own field", {0, 0, 0, 0}, {}, true, 0},
      {"a partial pack announced", {0, 2 + 20, 0, 0}, std::vector<uint8_t>(4 + 18, 0x80), true, 18},
      {"less delivered than announced", {0, 2 + 36, 0, 0}, std::vector<uint8_t>(4 + 20, 0x80), true, 18},
      {"more announced than one request holds", {0xFF, 0xFF, 0, 0},
       std::vector<uint8_t>(kCdTextMaxAnswerBytes, 0x80), true, kCdTextMaxAnswerBytes - 4u},
  };
  // packs carries over between cases: the fourth finds 18 bytes there and must end with 18, so an
  // answer replaces the old contents.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unsigned calls = 0;
    auto fake = [&](uint8_t* buffer, uint16_t allocation, uint32_t& received) {
      const std::vector<uint8_t>& answer = calls++ == 0 ? c.header : c.answer;
      EXPECT_LE(answer.size(), allocation);
      std::copy(answer.begin(), answer.end(), buffer);
      received = static_cast<uint32_t>(answer.size());
      return true;
    };
    EXPECT_EQ(ReadCdTextAnswer(fake, packs), c.ok);
    EXPECT_EQ(packs.size(), c.pack_bytes);
    EXPECT_EQ(calls, c.answer.empty() ? 1u : 2u);
  }
}

}  // namespace
