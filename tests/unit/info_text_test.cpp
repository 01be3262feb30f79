/*
 * Checks the text an info box shows for one track and the rule that decides whether names typed
 * there get stored. Each test builds a table of contents from absolute frame numbers, adjusts its
 * control bits or damages it by hand, then compares the whole text. Expected sizes come from 2352
 * bytes a frame and lengths from 75 frames a second, so a change of wording or rounding shows up
 * here.
 */
#include "metadata/info_text.h"

#include <gtest/gtest.h>

#include "toc_fixture.h"

namespace {

// Track numbers start at 1 and entries at 0, so track must not be 0. The control bits fill the low
// four bits, beside the 1 kept in the high four.
void SetControl(TDiscTOC& toc, unsigned track, uint8_t control) {
  toc.TrackData[track - 1].AdrControl = static_cast<uint8_t>(0x10 | control);
}

TEST(InfoBoxText, AudioTrackShowsSizeLengthFormatAndFlags) {
  // Track 1: 15000 frames; track 2 runs to the lead-out.
  TDiscTOC toc = TocFromFrames({150, 15150}, 15150 + 7537);
  // 15000 frames * 2352 = 35280000 bytes, and 7537 / 75 = 100.49 shows as 100 seconds. Control bit
  // 0x01 means pre-emphasis and 0x02 permits copying.
  struct Case {
    unsigned track;
    uint8_t control;
    const char* text;
  } cases[] = {
      {1, 0x02,
       "Size: 35280000 bytes\nLength: 200 seconds\nCD-DA 44100Hz Stereo\n1411kbit\n"
       "Pre-emphasis: No\nDigital copy: Permitted"},
      {1, 0x01,
       "Size: 35280000 bytes\nLength: 200 seconds\nCD-DA 44100Hz Stereo\n1411kbit\n"
       "Pre-emphasis: Yes\nDigital copy: Prohibited"},
      // The last track is measured up to the lead-out; seconds are frames div 75.
      {2, 0x00,
       "Size: 17727024 bytes\nLength: 100 seconds\nCD-DA 44100Hz Stereo\n1411kbit\n"
       "Pre-emphasis: No\nDigital copy: Prohibited"},
  };
  // The cases share one TOC. The last one leaves track 2 with control 0, which the check after the
  // loop relies on.
  for (const Case& c : cases) {
    SetControl(toc, c.track, c.control);
    EXPECT_EQ(InfoBoxText(toc, c.track), c.text) << c.track << " " << int{c.control};
  }
  // A track ripped and checked says what AccurateRip found, as a last line.
  EXPECT_EQ(InfoBoxText(toc, 2, "accurate (confidence 5, v2)"),
            std::string(cases[2].text) + "\nAccurateRip: accurate (confidence 5, v2)");
}

TEST(InfoBoxText, DataTrackShowsThreeLinesWithoutLength) {
  TDiscTOC toc = TocFromFrames({150, 4650}, 4650 + 3000, {2});
  EXPECT_EQ(InfoBoxText(toc, 2), "Size: 7056000 bytes\nCD-Data\nDigital copy: Prohibited");
  SetControl(toc, 2, kControlDataTrack | 0x02);
  EXPECT_EQ(InfoBoxText(toc, 2), "Size: 7056000 bytes\nCD-Data\nDigital copy: Permitted");
}

TEST(InfoBoxText, TracksTheTocDoesNotListHaveNoInformation) {
  const TDiscTOC two_tracks = TocFromFrames({150, 4650}, 9000);
  const TDiscTOC never_read{};
  TDiscTOC damaged = two_tracks;
  damaged.LastTrack = 120;  // would index past the 100 entries
  // The cases refer to the TOCs above without copying them. Track 0 has no information here
  // because track 1 starts at frame 150, leaving no pregap.
  struct Case {
    const char* what;
    const TDiscTOC& toc;
    unsigned track;
  } cases[] = {
      {"track 0", two_tracks, 0},          {"past the last track", two_tracks, 3},
      {"track 100", two_tracks, 100},      {"huge track number", two_tracks, 4000000000u},
      {"TOC never read", never_read, 1},   {"last track above 99", damaged, 1},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(InfoBoxHasTrack(c.toc, c.track)) << c.what;
    EXPECT_EQ(InfoBoxText(c.toc, c.track), "No disc information") << c.what;
  }
}

// Track 0, hidden in a pregap before track 1: the pregap's size and track 1's flags.
TEST(InfoBoxText, HiddenTrackIsThePregapBeforeTrackOne) {
  // Track 1 starts 750 frames late: 750 * 2352 = 1764000 bytes, 10 seconds.
  TDiscTOC toc = TocFromFrames({150 + 750, 4650}, 9000);
  SetControl(toc, 1, 0x01);
  EXPECT_TRUE(InfoBoxHasTrack(toc, 0));
  EXPECT_EQ(InfoBoxText(toc, 0),
            "Size: 1764000 bytes\nLength: 10 seconds\nCD-DA 44100Hz Stereo\n1411kbit\n"
            "Pre-emphasis: Yes\nDigital copy: Prohibited");
}

TEST(InfoBoxText, SizeOfAnOverlongDamagedTrackDoesNotWrap) {
  TDiscTOC toc = TocFromFrames({150}, 0);
  toc.TrackData[1].Address[1] = 255;  // lead-out at 255:59:74
  toc.TrackData[1].Address[2] = 59;
  toc.TrackData[1].Address[3] = 74;
  // That is 1151849 frames or 2709148848 bytes, more than a signed 32-bit number holds, hence the
  // 64-bit type.
  const uint64_t frames = 255 * 4500 + 59 * 75 + 74 - 150;
  const std::string text = InfoBoxText(toc, 1);
  EXPECT_EQ(text.substr(0, text.find('\n')), "Size: " + std::to_string(frames * 2352) + " bytes");
}

TEST(InfoBoxNames, StoreRules) {
  const InfoBoxNames known{"Title", "Artist", "Album"};
  struct Case {
    const char* what;
    bool valid;
    InfoBoxNames typed;
    bool store;
  } cases[] = {
      {"unchanged", true, {"Title", "Artist", "Album"}, false},
      {"title changed", true, {"Other", "Artist", "Album"}, true},
      {"letter case of the title", true, {"title", "Artist", "Album"}, true},
      {"artist emptied", true, {"Title", "", "Album"}, true},
      {"album changed", true, {"Title", "Artist", "Album "}, true},
      {"nothing known, nothing typed", false, {"", "", ""}, false},
      {"nothing known, only album typed", false, {"", "", "Album"}, true},
      {"nothing known, only title typed", false, {"T", "", ""}, true},
  };
  // When valid is false the known names are ignored and the typed ones compared with nothing, so
  // three empty fields store nothing.
  for (const Case& c : cases) EXPECT_EQ(InfoBoxNamesToStore(c.valid, known, c.typed), c.store) << c.what;
}

}  // namespace
