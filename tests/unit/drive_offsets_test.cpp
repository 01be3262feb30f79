/*
 * Checks the list of drive read offsets as a round trip and as a guard against damage.
 * DriveOffsetsBytes turns the sample entries into fixed-size records, ParseDriveOffsets reads them
 * back, and FindDriveOffset looks a drive up by INQUIRY vendor and product. The second test
 * damages single bytes of the same records and expects each list to be refused as a whole.
 */
#include "metadata/accuraterip/drive_offsets.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::vector<TDriveOffsetEntry> kList = {
    {6, "PLEXTOR  - DVDR   PX-716A", 1200},
    {667, "HL-DT-ST - DVDRAM GH22NS50", 300},
    {-472, "MATSHITA - CD-ROM CR-588", 12},
    {48, "hl-dt-st - dvdram gh22ns50", 4},  // the same drive again, less submitted
};

TEST(DriveOffsets, GoodListReadsBackAndMatchesInquiryStrings) {
  std::vector<uint8_t> bytes = DriveOffsetsBytes(kList);
  ASSERT_EQ(bytes.size(), kList.size() * kDriveOffsetRecordBytes);
  std::vector<TDriveOffsetEntry> entries;
  std::string error;
  ASSERT_TRUE(ParseDriveOffsets(bytes.data(), bytes.size(), entries, error)) << error;
  ASSERT_EQ(entries.size(), kList.size());
  EXPECT_EQ(entries[2].Offset, -472);
  EXPECT_EQ(entries[2].Name, "MATSHITA - CD-ROM CR-588");
  EXPECT_EQ(entries[0].Submissions, 1200u);

  struct Case {
    const char* vendor;
    const char* product;
    int32_t offset;  // 9999: not listed
  };
  const Case cases[] = {
      {"PLEXTOR ", "DVDR   PX-716A  ", 6},   // INQUIRY's blank padding
      {"HL-DT-ST", "DVDRAM GH22NS50", 667},  // the most submitted of two
      {"matshita", "cd-rom cr-588", -472},
      {"PLEXTOR", "DVDR PX-716", 9999},
      {"", "", 9999},
  };
  for (const Case& c : cases) {
    const TDriveOffsetEntry* entry = FindDriveOffset(entries, c.vendor, c.product);
    // 9999 can stand for "not listed" because the parser refuses offsets beyond 5000.
    if (c.offset == 9999) {
      EXPECT_EQ(entry, nullptr) << c.product;
    } else {
      ASSERT_NE(entry, nullptr) << c.product;
      EXPECT_EQ(entry->Offset, c.offset) << c.product;
    }
  }
}

TEST(DriveOffsets, DamagedListsAreErrors) {
  const std::vector<uint8_t> good = DriveOffsetsBytes(kList);
  auto with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> bytes = good;
    bytes[at] = value;
    return bytes;
  };
  // The damage goes into the second record, so the first is still good when the parser meets it.
  // Its offset 667 is 0x029B, low byte first; 0x40 in the high byte makes 0x409B, which is 16539.
  const size_t second = kDriveOffsetRecordBytes;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"not whole records", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"name not text", with(second + 5, 0x07)},
      {"no name", with(second + 2, 0)},
      {"offset beyond 5000", with(second + 1, 0x40)},
  };
  for (const Case& c : cases) {
    // Filled beforehand, so that an empty list afterwards proves the parser cleared it on failure.
    std::vector<TDriveOffsetEntry> entries = kList;
    std::string error;
    EXPECT_FALSE(ParseDriveOffsets(c.bytes.data(), c.bytes.size(), entries, error)) << c.what;
    EXPECT_TRUE(entries.empty()) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

}  // namespace
