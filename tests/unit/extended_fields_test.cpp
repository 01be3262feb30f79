/*
 * Checks the named fields a host asks for about one track. ExtendedFieldValue answers from the TOC
 * and, where there are valid names, from those; false means the field is not handled. In the other
 * direction, ExtendedFieldEdit collects what the user typed in a TUserNames, and ApplyUserNames
 * then puts it into the disc's names.
 */
#include "host/extended_fields.h"

#include <gtest/gtest.h>

#include <string>

#include "metadata/info_text.h"
#include "toc_fixture.h"

namespace {

// Three tracks: 1 and 2 audio, 3 data; track 1 lasts 10000 frames.
const TDiscTOC kToc = TocFromFrames({150, 10150, 25150}, 40150, {3});

const std::string kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本

// Index 0 of the composers holds the disc's, used for a track without one. Track 1 has no artist,
// composer or ISRC of its own, so it shows which fields fall back on the disc.
TDiscNames Names() {
  TDiscNames names;
  names.Artist = "Disc Artist";
  names.Album = kJapanese;
  names.TrackTitles[1] = "One";
  names.TrackTitles[2] = "Two";
  names.TrackArtists[2] = "Guest";
  names.Year = "2001";
  names.Genre = "Pop";
  names.Catalogue = "4942463511227";
  names.DiscNumber = 1;
  names.DiscCount = 2;
  names.TrackComposers[0] = "Disc Composer";
  names.TrackComposers[2] = "Track Composer";
  names.TrackIsrcs[2] = "JPXX00100002";
  names.Valid = true;
  return names;
}

TEST(ExtendedFields, TheFieldTable) {
  const TDiscNames names = Names();
  // The length is in milliseconds, rounded down: 10000 frames at 75 a second are 133333. The bit
  // rate is 44100 x 16 x 2 = 1411200 bits a second, given as 1411. An ISRC has no fallback, since
  // it belongs to one track. Track 3 is data, so the audio figures and the title are refused, yet
  // it counts in "2/3".
  struct Case {
    const char* field;
    unsigned track;
    const char* value;  // null: not handled
  } cases[] = {
      {"type", 1, "0"},
      {"TYPE", 3, "0"},
      {"family", 2, "Audio CD track"},
      {"length", 1, "133333"},
      {"title", 2, "Two"},
      {"Title", 1, "One"},
      {"artist", 2, "Guest"},
      {"artist", 1, "Disc Artist"},
      {"albumartist", 2, "Disc Artist"},
      {"album", 1, kJapanese.c_str()},
      {"track", 2, "2/3"},
      {"disc", 1, "1/2"},
      {"year", 1, "2001"},
      {"genre", 1, "Pop"},
      {"composer", 2, "Track Composer"},
      {"composer", 1, "Disc Composer"},
      {"isrc", 2, "JPXX00100002"},
      {"isrc", 1, nullptr},
      {"publisher", 1, "4942463511227"},
      {"bitrate", 1, "1411"},
      {"lossless", 1, "1"},
      {"samplerate", 1, "44100"},
      {"bitspersample", 1, "16"},
      {"channels", 1, "2"},
      {"bitrate", 3, nullptr},
      {"channels", 3, nullptr},
      {"title", 3, nullptr},
      {"comment", 1, nullptr},
      {"", 1, nullptr},
      {"titlex", 1, nullptr},
  };
  for (const Case& c : cases) {
    // Not empty at first, so a field reported as handled but never filled in shows up in the
    // comparison.
    std::string value = "untouched";
    bool handled = ExtendedFieldValue(c.field, kToc, c.track, &names, value);
    EXPECT_EQ(handled, c.value != nullptr) << c.field << " " << c.track;
    if (c.value) EXPECT_EQ(value, c.value) << c.field << " " << c.track;
  }
  std::string value;
  ASSERT_TRUE(ExtendedFieldValue("formatinformation", kToc, 2, &names, value));
  EXPECT_EQ(value, InfoBoxText(kToc, 2));
  ASSERT_TRUE(ExtendedFieldValue("formatinformation", kToc, 3, &names, value));
  EXPECT_EQ(value, InfoBoxText(kToc, 3));
  // The field of our own: what AccurateRip said of the track's rip, nothing without one.
  EXPECT_FALSE(ExtendedFieldValue("accuraterip", kToc, 2, &names, value));
  ASSERT_TRUE(ExtendedFieldValue("AccurateRip", kToc, 2, &names, value, "accurate (confidence 5, v2)"));
  EXPECT_EQ(value, "accurate (confidence 5, v2)");
  TUserNames edits;
  EXPECT_FALSE(ExtendedFieldEdit("accuraterip", "accurate", edits)) << "not the user's to say";
}

TEST(ExtendedFields, WithoutNamesOnlyTheTrackFactsAnswer) {
  TDiscNames invalid = Names();
  invalid.Valid = false;
  // The list in the loop needs elements of one type, which a bare nullptr would not give it.
  const TDiscNames* none = nullptr;
  // Names marked invalid must act just like no names at all, even though their texts are filled
  // in.
  for (const TDiscNames* names : {none, static_cast<const TDiscNames*>(&invalid)}) {
    std::string value;
    for (const char* field : {"title", "artist", "album", "albumartist", "disc", "year", "genre", "composer",
                              "isrc", "publisher"})
      EXPECT_FALSE(ExtendedFieldValue(field, kToc, 2, names, value)) << field;
    EXPECT_TRUE(ExtendedFieldValue("track", kToc, 2, names, value));
    EXPECT_EQ(value, "2/3");
    EXPECT_TRUE(ExtendedFieldValue("length", kToc, 2, names, value));
  }
}

TEST(ExtendedFields, EditsOfNamesOnly) {
  TUserNames edits;
  // Each field gets its own name as its value, so the checks below show where it landed: "artist"
  // is the track's artist and "albumartist" the disc's.
  for (const char* field : {"Title", "artist", "album", "albumartist", "year", "genre", "composer", "disc"})
    EXPECT_TRUE(ExtendedFieldEdit(field, field, edits)) << field;
  EXPECT_EQ(edits.Title, "Title");
  EXPECT_EQ(edits.TrackArtist, "artist");
  EXPECT_EQ(edits.Artist, "albumartist");
  for (const char* field : {"type", "length", "track", "isrc", "publisher", "bitrate", "formatinformation", "x"})
    EXPECT_FALSE(ExtendedFieldEdit(field, "1", edits)) << field;

  TDiscNames names = Names();
  TUserNames typed;
  typed.Artist = "New Disc Artist";
  typed.TrackArtist = "New Disc Artist";  // the disc's: the track has none of its own
  typed.Title = "T\r\nwo";
  typed.Disc = "2/2";
  // The typed track artist equals the new disc artist, so the track's own entry, "Guest" before,
  // is emptied and falls back on the disc's. "2/2" is split into disc number and count. Only track
  // 2 is edited, so the title of track 1 stays.
  ApplyUserNames(typed, 2, names);
  EXPECT_EQ(names.Artist, "New Disc Artist");
  EXPECT_EQ(names.TrackArtists[2], "");
  EXPECT_EQ(names.TrackTitles[2], "Two");
  EXPECT_EQ(names.DiscNumber, 2u);
  EXPECT_EQ(names.DiscCount, 2u);
  EXPECT_EQ(names.TrackTitles[1], "One");
}

}  // namespace
