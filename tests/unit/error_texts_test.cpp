/*
 * Checks the table of sense errors and the functions that turn error numbers into text. The table
 * is held against two lists: the code pairs written out here, and the pairs with their texts in a
 * shared file, if it is present. Both go by position, so the order of the rows counts as well as
 * their contents. The other tests compare whole strings from SenseText, AspiStatusText and
 * ComposeWin32ErrorText, including input that is short, null or has no text.
 */
#include "device/error_texts.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

#include "shared_data.h"

namespace {

using Pair = std::pair<unsigned, unsigned>;  // ASC, ASCQ

// The ASC/ASCQ pairs the table must hold, and no others ("ASC: ASCQs;").
const char kPairList[] =
    "00: 00 01 02 03 04 05 06 15 16 17; 01: 00; 02: 00; 03: 00 01 02; "
    "04: 00 01 02 03 04 05 06 07 08; 05: 00; 06: 00; 07: 00; 08: 00 01 02 03; "
    "09: 00 01 02 03 04; 0A: 00; 0B: 00 01 02; 0C: 00 01 02 03 04 05 06 07 08 09 0A; 10: 00; "
    "11: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11; 14: 00 01 02 03 04 05 06; "
    "15: 00 01 02; 16: 00 01 02 03 04; 17: 00 01 02 03 04 05 06 07 08 09; "
    "18: 00 01 02 03 04 05 06 07; 19: 00 01 02 03; 1A: 00; 1B: 00; 1C: 00 01 02; 1D: 00; "
    "1E: 00; 1F: 00; 20: 00; 21: 00 01; 22: 00; 24: 00; 25: 00; 26: 00 01 02 03 04; "
    "27: 00 01 02 04 05; 28: 00 01; 29: 00 01 02 03 04; 2A: 00 01 02 03; 2B: 00; "
    "2C: 00 01 02 03 04; 2D: 00; 2F: 00; 30: 00 01 02 03 04 05 06 07 08 09; 31: 00 01; "
    "32: 00 01; 33: 00; 34: 00; 35: 00 01 02 03 04; 36: 00; 37: 00; 39: 00; 3A: 00 01 02; "
    "3B: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 11 12 13 14 15; 3D: 00; 3E: 00 01 02; "
    "3F: 00 01 02 03; 40: 00 FF; 41: 00; 42: 00; 43: 00; 44: 00; 45: 00; 46: 00; 47: 00; "
    "48: 00; 49: 00; 4A: 00; 4B: 00; 4C: 00; 4D: FF; 4E: 00; 50: 00 01 02; 51: 00; 52: 00; "
    "53: 00 01 02; 54: 00; 55: 00 01; 57: 00; 58: 00; 59: 00; 5A: 00 01 02 03; 5B: 00 01 02 03; "
    "5C: 00 01 02; 5D: 00 FF; 5E: 00 01 02 03 04; 60: 00; 61: 00 01 02; 62: 00; 63: 00 01; "
    "64: 00 01; 65: 00; 66: 00 01 02 03; 67: 00 01 03 04 05 07; 68: 00; 69: 00 01 02; 6A: 00; "
    "6B: 00 01 02; 6C: 00; 6D: 00; 6E: 00; 70: FF; 71: 00; 72: 00 01 02 03 04; "
    "73: 00 01 02 03 04 05;";

// Turns the list into pairs in the order written. Groups end at semicolons; the first word is the
// ASC, whose colon std::stoul ignores by stopping at it, and the rest are ASCQs. "40: 00 FF" gives
// (0x40, 0x00) and (0x40, 0xFF).
std::vector<Pair> ExpectedPairs() {
  std::vector<Pair> pairs;
  std::istringstream groups(kPairList);
  std::string group;
  while (std::getline(groups, group, ';')) {
    std::istringstream words(group);
    std::string asc, ascq;
    // A group of blanks has no first word and adds nothing.
    if (!(words >> asc)) continue;
    while (words >> ascq) pairs.emplace_back(std::stoul(asc, nullptr, 16), std::stoul(ascq, nullptr, 16));
  }
  return pairs;
}

// The ASC is in the low byte and the ASCQ in the one above: code 0x0511 is the pair (0x11, 0x05).
// Rows in order of ASC and then ASCQ are therefore not in order of code.
Pair PairOf(const TSenseError& row) { return {row.code & 0xFF, (row.code >> 8) & 0xFF}; }

// Builds the smallest block the tests need: the format byte, the key in byte 2 and the pair in
// bytes 12 and 13. Everything else is 0.
std::string SenseTextOf(uint8_t key, uint8_t asc, uint8_t ascq) {
  uint8_t sense[32] = {};
  sense[0] = 0x70;
  sense[2] = key;
  sense[12] = asc;
  sense[13] = ascq;
  return SenseText(sense, sizeof sense);
}

TEST(SenseErrors, HoldsExactlyTheListedPairsInOrder) {
  std::vector<Pair> expected = ExpectedPairs();
  // Both counts are asserted before the loop, which uses one index for the list and the table.
  ASSERT_EQ(expected.size(), 298u);
  ASSERT_EQ(kSenseErrorCount, 298u);
  for (size_t i = 0; i < kSenseErrorCount; ++i) {
    SCOPED_TRACE(i);
    // A code fills 16 bits at most, so PairOf drops nothing.
    EXPECT_EQ(SenseErrors[i].code >> 16, 0u);
    EXPECT_EQ(PairOf(SenseErrors[i]), expected[i]);
    // Has to stop the test, because making a std::string from a null pointer is undefined.
    ASSERT_NE(SenseErrors[i].text, nullptr);
    std::string text = SenseErrors[i].text;
    EXPECT_FALSE(text.empty());
    // Texts are stored without capitals. The capital at the start of a displayed text, as in
    // "Invalid field in cdb", is put there by SenseText.
    for (char c : text) EXPECT_FALSE(c >= 'A' && c <= 'Z') << text;
  }
}

TEST(SenseErrors, TextsMatchTheSharedList) {
  std::string tsv;
  // The shared file is optional; without it the test is skipped, not failed.
  if (!ReadSharedFile("asc-ascq.tsv", tsv)) GTEST_SKIP() << "shared data absent";
  std::istringstream lines(tsv);
  std::string line;
  size_t row = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string asc, ascq, text;
    std::getline(fields, asc, '\t');
    std::getline(fields, ascq, '\t');
    // Read up to the line's end, not to a tab, so the text is the whole remainder.
    std::getline(fields, text);
    // Stops a list longer than the table before it indexes past the end; the count after the loop
    // catches a shorter one.
    ASSERT_LT(row, kSenseErrorCount) << line;
    EXPECT_EQ(PairOf(SenseErrors[row]), Pair(std::stoul(asc, nullptr, 16), std::stoul(ascq, nullptr, 16)));
    EXPECT_STREQ(SenseErrors[row].text, text.c_str());
    ++row;
  }
  EXPECT_EQ(row, kSenseErrorCount);
}

// The pair is looked up as it stands. 0x81 lies within the 80h-ffh that the first text speaks of,
// but it does not fall back to the 0xFF row.
TEST(SenseErrors, PlaceholderRowsAreStoredWithAscqFF) {
  EXPECT_EQ(SenseTextOf(4, 0x40, 0xFF),
            "Sense key: 0x4 (Hardware error) Sense code: 0x40 0xff "
            "(Diagnostic failure on component nn (80h-ffh))");
  EXPECT_EQ(SenseTextOf(5, 0x4D, 0xFF),
            "Sense key: 0x5 (Illegal request) Sense code: 0x4d 0xff (Tagged overlapped commands (nn = queue tag))");
  EXPECT_EQ(SenseTextOf(1, 0x5D, 0xFF),
            "Sense key: 0x1 (Recovered error) Sense code: 0x5d 0xff (Failure prediction threshold exceeded (false))");
  EXPECT_EQ(SenseTextOf(3, 0x70, 0xFF),
            "Sense key: 0x3 (Medium error) Sense code: 0x70 0xff (Decompression exception short algorithm id of nn)");
  // An "nn" value other than 0xFF has no row.
  EXPECT_EQ(SenseTextOf(4, 0x40, 0x81), "Sense key: 0x4 (Hardware error) Sense code: 0x40 0x81");
  EXPECT_EQ(SenseTextOf(3, 0x70, 0x05), "Sense key: 0x3 (Medium error) Sense code: 0x70 0x5");
}

// A pair without a row still gives the key's name and both numbers; just the bracketed text is
// dropped. Numbers are lower-case hex without padding. Key byte 0xF6 counts as 6.
TEST(SenseText, Examples) {
  struct Case {
    uint8_t key, asc, ascq;
    const char* text;
  } cases[] = {
      {5, 0x24, 0x00, "Sense key: 0x5 (Illegal request) Sense code: 0x24 0x0 (Invalid field in cdb)"},
      {2, 0x3A, 0x02, "Sense key: 0x2 (Not ready) Sense code: 0x3a 0x2 (Medium not present - tray open)"},
      {0, 0x00, 0x00, "Sense key: 0x0 (No sense) Sense code: 0x0 0x0 (No additional sense information)"},
      {2, 0x04, 0x01,
       "Sense key: 0x2 (Not ready) Sense code: 0x4 0x1 (Logical unit is in process of becoming ready)"},
      {3, 0x11, 0x05, "Sense key: 0x3 (Medium error) Sense code: 0x11 0x5 (L-ec uncorrectable error)"},
      {5, 0x22, 0x00,
       "Sense key: 0x5 (Illegal request) Sense code: 0x22 0x0 (Illegal function (use 20 00, 24 00, or 26 00))"},
      // Listed only up to 00 06 and from 00 15: 00 11 has no row.
      {0, 0x00, 0x11, "Sense key: 0x0 (No sense) Sense code: 0x0 0x11"},
      {9, 0xFF, 0xFF, "Sense key: 0x9 (Vendor specific) Sense code: 0xff 0xff"},
      // Only the low four bits of byte 2 are the key.
      {0xF6, 0x28, 0x00,
       "Sense key: 0x6 (Unit attention) Sense code: 0x28 0x0 (Not ready to ready change, medium may have changed)"},
      {0x0F, 0x64, 0x00, "Sense key: 0xf (Reserved) Sense code: 0x64 0x0 (Illegal mode for this track)"},
  };
  for (const Case& c : cases) EXPECT_EQ(SenseTextOf(c.key, c.asc, c.ascq), c.text);
}

TEST(SenseText, ReadsNothingPastTheGivenSize) {
  // Exact-size heap copies let the address sanitizer catch any byte read beyond them.
  const uint8_t full[14] = {0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x24, 0x00};
  // The sizes lie on both sides of each byte that matters: 2 and 3 for the key, 12 and 13 for the
  // ASC, 13 and 14 for the ASCQ.
  for (size_t size : {0, 2, 3, 12, 13, 14}) {
    std::vector<uint8_t> sense(full, full + size);
    std::string text = SenseText(sense.data(), sense.size());
    EXPECT_EQ(text.rfind("Sense key: ", 0), 0u) << size;
  }
  std::vector<uint8_t> thirteen(full, full + 13);
  // The ASCQ would be byte 13, just past the end, and counts as 0, so the pair 0x24 0x0 is still
  // found.
  EXPECT_EQ(SenseText(thirteen.data(), 13),
            "Sense key: 0x5 (Illegal request) Sense code: 0x24 0x0 (Invalid field in cdb)");
  // A null pointer reads as all zeros, whatever size comes with it.
  EXPECT_EQ(SenseText(nullptr, 32),
            "Sense key: 0x0 (No sense) Sense code: 0x0 0x0 (No additional sense information)");
}

// Values between the named ones, such as 0x05 and 0x83, give the number alone, without brackets.
TEST(AspiStatusText, NamedAndUnnamedValues) {
  struct Case {
    uint8_t status;
    const char* text;
  } cases[] = {
      {0x00, "ASPI error: 0x0 (SRB being processed)"},
      {0x04, "ASPI error: 0x4 (SRB completed with error)"},
      {0x82, "ASPI error: 0x82 (SCSI device not installed)"},
      {0xE3, "ASPI error: 0xe3 (No ASPI managers resident)"},
      {0xE7, "ASPI error: 0xe7 (The DLLs/EXEs of ASPI don't version check)"},
      {0xEB, "ASPI error: 0xeb (The DLL or other components are installed wrong)"},
      {0x05, "ASPI error: 0x5"},
      {0x10, "ASPI error: 0x10"},
      {0x83, "ASPI error: 0x83"},
      {0xEC, "ASPI error: 0xec"},
      {0xFF, "ASPI error: 0xff"},
  };
  for (const Case& c : cases) EXPECT_EQ(AspiStatusText(c.status), c.text);
}

// Whether there are brackets is settled by the message as passed, before trimming: null and ""
// have none, while "\r\n" is trimmed to nothing and leaves "()". Trimming takes line ends, blanks
// and periods in any mixture from the end, so ". a.b .\r\n" becomes ". a.b".
TEST(Win32ErrorTextComposition, TrailingLineEndsBlanksAndPeriodsGo) {
  struct Case {
    uint32_t error;
    const char* message;
    const char* text;
  } cases[] = {
      {21, "The device is not ready.\r\n", "Win32 error: 0x15 (The device is not ready)"},
      {2, "The system cannot find the file specified. \r\n", "Win32 error: 0x2 (The system cannot find the file specified)"},
      {5, "Access is denied", "Win32 error: 0x5 (Access is denied)"},
      {87, "The parameter is incorrect...\n\r \n", "Win32 error: 0x57 (The parameter is incorrect)"},
      {1, "\r\n", "Win32 error: 0x1 ()"},
      {0xC0000005u, nullptr, "Win32 error: 0xc0000005"},
      {1234, "", "Win32 error: 0x4d2"},
      // Only the tail is trimmed.
      {3, ". a.b .\r\n", "Win32 error: 0x3 (. a.b)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ComposeWin32ErrorText(c.error, c.message), c.text);
}

}  // namespace
