/*
 * Follows a disc from its table of contents to a CDDB lookup. DescribeDisc turns the TOC into
 * track offsets and a length, CalcDiscID packs these into the 32-bit id, and the query commands
 * write both out for the native and the HTTP protocol. QueryMatches then reads the server's
 * answer, and its matches feed the read commands. Expected ids are worked by hand or taken from
 * published discs, so they do not depend on the code under test.
 */
#include "metadata/cddb/disc_id.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/common.h"
#include "shared_data.h"
#include "toc_fixture.h"

namespace {

// Describes a disc straight from its track offsets (frames from LBA 0).
TDiscDescription DiscOf(const std::vector<int32_t>& offsets, uint16_t seconds) {
  TDiscDescription disc;
  disc.TrackCount = static_cast<uint8_t>(offsets.size());
  // Offsets are stored from index 1, so the first track's offset goes to TrackOffsets[1].
  for (size_t i = 0; i < offsets.size(); ++i) disc.TrackOffsets[i + 1] = offsets[i];
  disc.DiscLength = seconds;
  return disc;
}

TEST(DigitSum, Values) {
  // The last row is the largest 32-bit value, whose ten digits add up to 57.
  const uint32_t cases[][2] = {{0, 0}, {7, 7}, {10, 1}, {402, 6}, {4294967295u, 4 + 2 + 9 + 4 + 9 + 6 + 7 + 2 + 9 + 5}};
  for (const auto& c : cases) EXPECT_EQ(DigitSum(c[0]), c[1]) << c[0];
}

TEST(DiscId, WorkedExample) {
  // Tracks at offsets 0, 15000 and 30000, lead-out at 45000.
  TDiscTOC toc = TocFromFrames({150, 15150, 30150}, 45150);
  TDiscDescription disc;
  ASSERT_TRUE(DescribeDisc(toc, disc));
  EXPECT_EQ(disc.TrackCount, 3);
  EXPECT_EQ(disc.TrackOffsets[1], 0);
  EXPECT_EQ(disc.TrackOffsets[2], 15000);
  EXPECT_EQ(disc.TrackOffsets[3], 30000);
  // The entry after the last track is -1, which marks it as unused.
  EXPECT_EQ(disc.TrackOffsets[4], -1);
  // The lead-out at frame 45150 is second 602 and the first track starts at second 2, which leaves
  // 600.
  EXPECT_EQ(disc.DiscLength, 600);
  uint32_t id = CalcDiscID(disc);
  EXPECT_EQ(Hex8(id), "0c025803");
  // The command adds the 150 lead-in frames back to each offset, so the stored 0, 15000 and 30000
  // appear as 150, 15150 and 30150. The HTTP form has the same fields joined by plus signs.
  EXPECT_EQ(NativeQueryCommand(disc, id), "cddb query 0c025803 3 150 15150 30150 600");
  EXPECT_EQ(HttpQueryCommand(disc, id), "cddb+query+0c025803+3+150+15150+30150+600");
}

TEST(DiscId, CountsTheTracksTheTocLists) {
  // The worked example's entries under other first track numbers. The id is
  // worked by hand: the tracks start at 2, 202 and 402 seconds (lead-in
  // included), digit sums 2 + 4 + 6 = 12; the disc runs 602 - 2 = 600
  // seconds; three tracks: (12 << 24) + (600 << 8) + 3 = 0c025803, whatever
  // number the first track has.
  for (uint8_t first : {1, 2, 3}) {
    SCOPED_TRACE(int{first});
    TDiscTOC toc = TocFromFrames({150, 15150, 30150}, 45150);
    toc.FirstTrack = first;
    // First and last move together, so the TOC keeps listing three tracks. A count taken from
    // LastTrack alone would give 4 or 5 for the later rounds.
    toc.LastTrack = static_cast<uint8_t>(first + 2);
    TDiscDescription disc;
    ASSERT_TRUE(DescribeDisc(toc, disc));
    EXPECT_EQ(disc.TrackCount, 3);
    EXPECT_EQ(disc.FirstTrack, first);
    // The offsets start at index 1 whatever number the first track has; that number is kept apart
    // in FirstTrack.
    EXPECT_EQ(disc.TrackOffsets[1], 0);
    EXPECT_EQ(disc.TrackOffsets[3], 30000);
    EXPECT_EQ(disc.TrackOffsets[4], -1);
    EXPECT_EQ(disc.DiscLength, 600);
    uint32_t id = CalcDiscID(disc);
    EXPECT_EQ(Hex8(id), "0c025803");
    EXPECT_EQ(NativeQueryCommand(disc, id), "cddb query 0c025803 3 150 15150 30150 600");
  }
}

TEST(DiscId, EnhancedCdKeepsItsPublishedId) {
  // A published enhanced CD: nine audio tracks, the data track 10 in a second
  // session, the lead-out at 2474 seconds (any frame of it). Its id counts the
  // data track and the TOC's own lead-out, though playback ends track 9 at the
  // audio session's lead-out.
  TDiscTOC toc = TocFromFrames({150, 15094, 33264, 56071, 65515, 80900, 104437, 129474, 143140, 174593},
                               2474 * 75 + 40, {10});
  TDiscDescription disc;
  ASSERT_TRUE(DescribeDisc(toc, disc));
  // Worked through, the ten starts have digit sums adding up to 131 = 0x83, the length is 2474 - 2
  // = 2472 = 0x09a8 seconds, and the count is 10 = 0x0a.
  EXPECT_EQ(Hex8(CalcDiscID(disc)), "8309a80a");
  EXPECT_EQ(TrackLengthSectors(toc, 9), 174593u - 143140 - kDataSessionGapFrames);
}

TEST(DiscId, NoTracks) {
  // With no tracks the digit sum and the count are zero, so only the length remains, shifted into
  // the middle bytes. The query then has no offset fields between the count 0 and the length,
  // 0x1234 = 4660.
  TDiscDescription disc = DiscOf({}, 0x1234);
  uint32_t id = CalcDiscID(disc);
  EXPECT_EQ(id, 0x00123400u);
  EXPECT_EQ(NativeQueryCommand(disc, id), "cddb query 00123400 0 4660");
  EXPECT_EQ(HttpQueryCommand(disc, id), "cddb+query+00123400+0+4660");
}

TEST(DiscId, DigitSumTotalIsTakenModulo255) {
  // Track starts of 99 seconds (digit sum 18) and then 9 seconds (9).
  auto offset_of_seconds = [](int32_t seconds) { return seconds * 75 - 150; };
  std::vector<int32_t> sum255(14, offset_of_seconds(99));  // 14 x 18 = 252
  sum255.push_back(offset_of_seconds(3));                  // + 3 = 255
  // 255 modulo 255 is 0, where a plain 8-bit mask would leave 255. This case tells the two apart.
  EXPECT_EQ(CalcDiscID(DiscOf(sum255, 100)) >> 24, 0u);
  std::vector<int32_t> sum256 = sum255;
  sum256.back() = offset_of_seconds(4);  // 256
  // 256 modulo 255 is 1, followed by 100 seconds and 15 tracks.
  EXPECT_EQ(CalcDiscID(DiscOf(sum256, 100)), (1u << 24) + (100u << 8) + 15);
}

TEST(DiscId, DiscLengthTruncatesBothEndsOnTheirOwn) {
  // Track 1 at 2 s 74 frames, lead-out at 10 s 0 frames: 10 - 2 seconds, not
  // the 7 whole seconds between them.
  TDiscTOC toc = TocFromFrames({224}, 750);
  TDiscDescription disc;
  ASSERT_TRUE(DescribeDisc(toc, disc));
  EXPECT_EQ(disc.DiscLength, 8);
}

TEST(DiscId, UnusableTocDescribesNoTracks) {
  TDiscTOC toc = TocFromFrames({150, 15150, 30150}, 45150);
  toc.LastTrack = 0xAA;
  TDiscDescription disc;
  // The description is filled with leftovers first, to show that a refused TOC clears it instead
  // of leaving data of an earlier disc.
  disc.TrackCount = 5;
  disc.TrackOffsets[2] = 77;
  EXPECT_FALSE(DescribeDisc(toc, disc));
  EXPECT_EQ(disc.TrackCount, 0);
  EXPECT_EQ(disc.TrackOffsets[2], -1);
}

TEST(DiscId, CountAboveTheArraysNeverIndexesPastThem) {
  TDiscDescription disc = DiscOf({}, 10);
  // The count is far above kMaxDiscEntries. It still goes into the id's low byte as it is, while
  // the loops over the offsets have to stop at the end of the array.
  disc.TrackCount = 255;
  for (unsigned i = 1; i <= kMaxDiscEntries; ++i) disc.TrackOffsets[i] = 0;
  EXPECT_EQ(CalcDiscID(disc) & 0xFF, 255u);
  EXPECT_FALSE(NativeQueryCommand(disc, 0).empty());
}

// The published CDDB ids of real discs, from the shared tables of contents.
struct PublishedToc {
  // Absolute frames with the 150 lead-in frames included, the form TocFromFrames takes.
  std::vector<uint32_t> starts;
  uint32_t leadout = 0;
  std::string id;
};

// Scans for the keys instead of parsing JSON. It relies on each disc listing "offsets", "leadout"
// and "freedb_id" in this order, with the offsets in a flat array; another order would pair values
// of different discs.
std::vector<PublishedToc> ReadPublishedTocs(const std::string& json) {
  std::vector<PublishedToc> tocs;
  size_t at = 0;
  while ((at = json.find("\"offsets\"", at)) != std::string::npos) {
    PublishedToc toc;
    size_t close = json.find(']', at);
    const char* p = json.c_str() + json.find('[', at) + 1;
    while (p < json.c_str() + close) {
      char* end;
      unsigned long value = std::strtoul(p, &end, 10);
      // No number starts here, so p is on a comma or other separator. Stepping over one character
      // keeps the loop from standing still.
      if (end == p) { ++p; continue; }
      toc.starts.push_back(static_cast<uint32_t>(value));
      p = end;
    }
    size_t leadout = json.find("\"leadout\"", close);
    toc.leadout = static_cast<uint32_t>(std::strtoul(json.c_str() + json.find(':', leadout) + 1, nullptr, 10));
    // Finds the colon after the key, then the quote that opens the value, and steps past it to the
    // first of the id's eight characters.
    size_t id = json.find('"', json.find(':', json.find("\"freedb_id\"", leadout)) + 1) + 1;
    toc.id = json.substr(id, 8);
    tocs.push_back(toc);
    // Continues behind this disc's id, so the next search finds the next disc's offsets.
    at = id;
  }
  return tocs;
}

TEST(DiscId, PublishedIdsOfRealDiscs) {
  std::string json;
  if (!ReadSharedFile("cddb/tocs.json", json)) GTEST_SKIP() << "shared data absent";
  std::vector<PublishedToc> tocs = ReadPublishedTocs(json);
  // Guards against the scanner finding too few discs, which would let the loop below pass without
  // checking them.
  ASSERT_EQ(tocs.size(), 4u);
  for (const PublishedToc& published : tocs) {
    SCOPED_TRACE(published.id);
    TDiscTOC toc = TocFromFrames(published.starts, published.leadout);
    TDiscDescription disc;
    ASSERT_TRUE(DescribeDisc(toc, disc));
    uint32_t id = CalcDiscID(disc);
    EXPECT_EQ(Hex8(id), published.id);
    std::string query = NativeQueryCommand(disc, id);
    // rfind with position 0 matches only at the start of the string, so this checks the command's
    // beginning: id, track count and first offset.
    EXPECT_EQ(query.rfind("cddb query " + published.id + " " + std::to_string(published.starts.size()) + " " +
                              std::to_string(published.starts[0]) + " ",
                          0),
              0u)
        << query;
  }
}

TEST(QueryMatch, ChoosesTheMatchOfTheAnswer) {
  struct Case {
    const char* status;
    const char* text;
    bool found;
    const char* category;
    const char* disc_id;
  } cases[] = {
      {"200", "rock 0c025803 Some Artist / Some Album\r\n", true, "rock", "0c025803"},
      {"200", "rock 0c025803 Title", true, "rock", "0c025803"},
      // Inexact: the first listed line, with the server's own disc id.
      {"211", "Found inexact matches, list follows (until terminating `.')\r\n"
              "misc 0c025804 First / Candidate\r\nrock 0c025805 Second / Candidate\r\n.\r\n",
       true, "misc", "0c025804"},
      {"211", "inexact\nfolk 8309a80a Bare / LF\n.\n", true, "folk", "8309a80a"},
      // No title after the disc id: the id runs to the line's end.
      {"200", "rock 0c025803\r\n", true, "rock", "0c025803"},
      {"211", "list\r\njazz 1c11c714", true, "jazz", "1c11c714"},
      // Nothing to read.
      {"202", "No match for disc ID 0c025803.\r\n", false, "", ""},
      {"403", "Database entry is corrupt\r\n", false, "", ""},
      {"210", "rock 0c025803 x\r\n", false, "", ""},
      {"211", "no list follows", false, "", ""},
      {"211", "empty list\r\n.\r\n", false, "", ""},
      {"200", "rock\r\n", false, "", ""},
      {"200", " 0c025803 x\r\n", false, "", ""},
      {"200", "", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " " + c.text);
    const std::vector<TQueryMatch> first = QueryMatches(c.status, c.text, 1);
    // Stops the test before first[0] is read from an empty vector.
    ASSERT_EQ(first.size(), c.found ? 1u : 0u);
    if (!c.found) continue;
    EXPECT_EQ(first[0].Category, c.category);
    EXPECT_EQ(first[0].DiscId, c.disc_id);
  }
}

TEST(QueryMatch, EveryMatchOfAnInexactList) {
  // The list mixes usable lines with a line lacking a disc id, which is skipped without ending the
  // list, and a match after the lone dot, which must not be read.
  const std::string list = "Found inexact matches, list follows (until terminating `.')\r\n"
                           "misc 0c025804 First / Candidate\r\nbroken\r\nrock 0c025805\r\n"
                           "jazz 0c025806 Third / Candidate\r\n.\r\nfolk 0c025807 after the end\r\n";
  struct Case {
    const char* status;
    std::string text;
    // The upper limit on matches: 8 leaves room for the three usable lines, 2 cuts the list after
    // the second, and 0 gives nothing even for an exact match.
    size_t most;
    std::vector<std::string> matches;  // "category disc-id"
  } cases[] = {
      {"211", list, 8, {"misc 0c025804", "rock 0c025805", "jazz 0c025806"}},
      {"211", list, 2, {"misc 0c025804", "rock 0c025805"}},
      {"211", "inexact\nfolk 8309a80a Bare / LF\n", 8, {"folk 8309a80a"}},
      {"200", "rock 0c025803 Some Artist / Some Album\r\n", 8, {"rock 0c025803"}},
      {"200", "rock 0c025803 x\r\n", 0, {}},
      {"202", "No match\r\n", 8, {}},
      {"211", "empty list\r\n", 8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " " + c.text);
    std::vector<std::string> got;
    for (const TQueryMatch& match : QueryMatches(c.status, c.text, c.most))
      got.push_back(match.Category + " " + match.DiscId);
    EXPECT_EQ(got, c.matches);
  }
}

TEST(QueryMatch, ReadCommands) {
  TQueryMatch match{"misc", "0c025804"};
  EXPECT_EQ(NativeReadCommand(match), "cddb read misc 0c025804");
  EXPECT_EQ(HttpReadCommand(match), "cddb+read+misc+0c025804");
  // What a server wrote cannot add fields or end the request line.
  TQueryMatch hostile{"a&b=c", "1%#\t"};
  // Reserved characters are percent-encoded in both fields: the ampersand becomes %26, the equals
  // sign %3D and the tab %09.
  EXPECT_EQ(HttpReadCommand(hostile), "cddb+read+a%26b%3Dc+1%25%23%09");
}

}  // namespace
