/*
 * Runs the command block builders on an area prefilled with junk and compares both the returned
 * length and all 16 bytes. Build supplies the area and keeps a copy of it, and Padded widens the
 * expected bytes to the same size. The second test takes two of the builders checked in the first
 * as its reference for BuildReadCommand.
 */
#include "device/command_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The 16-byte area after a builder ran on an area full of junk.
struct Built {
  uint8_t length;
  Bytes area;
};

// The fill is 0xEE rather than 0, so a byte the builder forgets to clear shows up in the
// comparison.
template <typename Builder>
Built Build(Builder builder) {
  uint8_t cdb[16];
  std::memset(cdb, 0xEE, sizeof cdb);
  uint8_t length = builder(cdb);
  return {length, Bytes(cdb, cdb + 16)};
}

// The tail must be zero up to byte 16, so a builder has to clear the area beyond the length it
// returns.
Bytes Padded(Bytes bytes) {
  bytes.resize(16, 0);
  return bytes;
}

// Numbers go high byte first: 804 is 0x0324 and gives 0x03, 0x24; speed 720 is 0x02D0. READ CD has
// three count bytes, so 0x12345678 loses its 0x12.
TEST(CommandBlocks, EachBlockByteByByte) {
  struct Case {
    const char* what;
    Built built;
    uint8_t length;
    Bytes bytes;
  } cases[] = {
      {"READ TOC, MSF, 804", Build([](uint8_t* c) { return BuildReadTOC(c, true, kTocAllocationLength); }),
       10, {0x43, 0x02, 0, 0, 0, 0, 1, 0x03, 0x24, 0}},
      {"READ TOC, CD-Text header", Build([](uint8_t* c) { return BuildReadCdText(c, 4); }),
       10, {0x43, 0, 5, 0, 0, 0, 0, 0, 4, 0}},
      {"READ TOC, LBA", Build([](uint8_t* c) { return BuildReadTOC(c, false, 0x1234); }),
       10, {0x43, 0x00, 0, 0, 0, 0, 1, 0x12, 0x34, 0}},
      {"SET CD SPEED maximum", Build([](uint8_t* c) { return BuildSetCDSpeed(c, 65535, 0); }),
       12, {0xBB, 0, 0xFF, 0xFF, 0, 0}},
      {"SET CD SPEED 4x/1x", Build([](uint8_t* c) { return BuildSetCDSpeed(c, 720, 180); }),
       12, {0xBB, 0, 0x02, 0xD0, 0x00, 0xB4}},
      {"READ CD", Build([](uint8_t* c) { return BuildReadCD(c, 0x01020304, 27); }),
       12, {0xBE, 0, 0x01, 0x02, 0x03, 0x04, 0, 0, 27, 0x10, 0, 0}},
      {"READ CD keeps 24 bits of the count",
       Build([](uint8_t* c) { return BuildReadCD(c, 0, 0x12345678); }),
       12, {0xBE, 0, 0, 0, 0, 0, 0x34, 0x56, 0x78, 0x10, 0, 0}},
      {"READ CD-DA keeps all 32 bits",
       Build([](uint8_t* c) { return BuildReadCDDA(c, 0xA0B0C0D0, 0x12345678); }),
       12, {0xD8, 0, 0xA0, 0xB0, 0xC0, 0xD0, 0x12, 0x34, 0x56, 0x78, 0, 0}},
      {"INQUIRY", Build([](uint8_t* c) { return BuildInquiry(c); }), 6, {0x12, 0, 0, 0, 36, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.built.length, c.length);
    EXPECT_EQ(c.built.area, Padded(c.bytes));
  }
}

TEST(CommandBlocks, ReadCommandFollowsTheStyle) {
  Built scsi3 = Build([](uint8_t* c) { return BuildReadCommand(c, 0, 1000, 26); });
  Built expected3 = Build([](uint8_t* c) { return BuildReadCD(c, 1000, 26); });
  EXPECT_EQ(scsi3.length, 12);
  EXPECT_EQ(scsi3.area, expected3.area);

  Built scsi2 = Build([](uint8_t* c) { return BuildReadCommand(c, 1, 1000, 26); });
  Built expected2 = Build([](uint8_t* c) { return BuildReadCDDA(c, 1000, 26); });
  EXPECT_EQ(scsi2.length, 12);
  EXPECT_EQ(scsi2.area, expected2.area);

  // An unknown style is reported by length 0, and the area must keep its junk.
  for (uint8_t style : {2, 7, 255}) {
    Built none = Build([style](uint8_t* c) { return BuildReadCommand(c, style, 1000, 26); });
    EXPECT_EQ(none.length, 0) << int{style};
    EXPECT_EQ(none.area, Bytes(16, 0xEE)) << "nothing is written for style " << int{style};
  }
}

}  // namespace
