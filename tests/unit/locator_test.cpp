#include "disc/locator.h"

#include <gtest/gtest.h>

namespace {

struct LocatorCase {
  const char* name;
  const char* drive;
  uint32_t track;
  bool claimed;
};

const LocatorCase kCases[] = {
    {"D:\\Track05.cda", "D:", 5, true},
    {"d:\\TRACK12.CDA", "D:", 12, true},
    {"cda://e,7", "E:", 7, true},
    {"CD://E,7", "E:", 7, true},
    {"cda://e:7", "E:", 7, true},
    {"xcd://e,7", "E:", 7, true},
    {"cda://abc,3", "ABC:", 3, true},
    {"cd://e", "", 0, true},
    {"track5", "", 5, false},
    {"\\\\server\\share\\Track01.cda", "", 1, true},
    {"E:\\Disc2\\Track05.cda", "E:", 2, true},
    {"D:\\music\\song.wav", "D:", 0, false},
    {"D:\\music\\song.mp3", "D:", 3, false},
    {"C:\\a.cda\\b", "C:", 0, false},
    {"", "", 0, false},
    // Only ASCII letters fold; other bytes pass through unchanged.
    {"\xC4:\\Track01.cda", "\xC4:", 1, true},
    // Digit runs: leading zeros are fine, a run past 32 bits is void.
    {"D:\\Track0000000000007.cda", "D:", 7, true},
    {"D:\\Track4294967295.cda", "D:", 4294967295u, true},
    {"D:\\Track4294967296.cda", "D:", 0, true},
};

TEST(Locator, TableOfNames) {
  for (const LocatorCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DriveOfFile(c.name), c.drive);
    EXPECT_EQ(TrackOfFile(c.name), c.track);
    EXPECT_EQ(ClaimsFile(c.name), c.claimed);
  }
}

// Track 0 names the track hidden before track 1; a name without a number names none.
TEST(Locator, TrackZeroIsTheHiddenTrack) {
  const struct {
    const char* name;
    bool hidden;
  } cases[] = {{"D:\\Track00.cda", true}, {"cda://d,0", true}, {"D:\\Track.cda", false},
               {"D:\\Track01.cda", false}, {"D:\\Track4294967296.cda", false}, {"D:\\Track10.cda", false}};
  for (const auto& c : cases) EXPECT_EQ(ParseTrackName(c.name).hidden_track, c.hidden) << c.name;
}

TEST(Locator, CdaPrefixIsCutAfterCdPrefix) {
  // "cd://" is removed first, then "cda://" from what is left.
  EXPECT_EQ(DriveOfFile("cd://cda://f,2"), "F:");
  EXPECT_EQ(DriveOfFile("cda://cd://g,1"), "G:");
}

}  // namespace
