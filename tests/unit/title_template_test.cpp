/*
 * Checks how ExpandTitleTemplate fills % placeholders from a disc's names, a track number and a
 * file path. Two tables share the names built by SampleNames; the last test builds its own, so
 * that the replaced text holds percent signs itself.
 */
#include "host/title_template.h"

#include <gtest/gtest.h>

namespace {

TDiscNames SampleNames() {
  TDiscNames names;
  names.Artist = "A";
  names.Album = "B";
  names.TrackTitles[3] = "T";
  names.TrackTitles[100] = "Hundred";
  names.TrackTitles[4] = "U";
  names.TrackArtists[4] = "Guest";  // a compilation's track by another artist
  names.Valid = true;
  return names;
}

// %1 is the artist, %2 the title and %3 the album, while an unknown or unfinished placeholder
// vanishes. In "100%% %x%" the pair gives one percent sign, %x gives nothing and so does the lone
// % at the end.
TEST(TitleTemplate, Placeholders) {
  struct Case {
    const char* format;
    unsigned track;
    const char* file;
    const char* title;
  } cases[] = {
      {"%1 - %2", 3, "D:\\Track03.cda", "A - T"},
      {"%3: %2 (%1)", 3, "D:\\Track03.cda", "B: T (A)"},
      {"100%% %x%", 3, "D:\\Track03.cda", "100% "},
      {"%9 %7 %8", 5, "D:\\Track05.cda", "cda Track05 D:\\"},
      {"no placeholders", 3, "", "no placeholders"},
      {"", 3, "D:\\Track03.cda", ""},
      {"%", 3, "", ""},
      {"%%%", 3, "", "%"},
      {"%%1", 3, "", "%1"},
      {"%0%4%5%6%a%-", 3, "", ""},
      {"%2|", 100, "", "Hundred|"},
      {"%1 - %2 (%3)", 4, "", "Guest - U (B)"},
      // A track outside the titles gives an empty %2.
      {"[%2]", 0, "", "[]"},
      {"[%2]", 101, "", "[]"},
      {"[%2]", 4000000000u, "", "[]"},
  };
  TDiscNames names = SampleNames();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(ExpandTitleTemplate(c.format, names, c.track, c.file), c.title);
  }
}

// The folder part runs through the last backslash or colon, and the extension starts after the
// last dot behind it. The dot in D:\dir.x\Track05 therefore belongs to the folder and leaves the
// extension empty.
TEST(TitleTemplate, NameParts) {
  struct Case {
    const char* file;
    const char* parts;  // "%8|%7|%9"
  } cases[] = {
      {"D:\\Track05.cda", "D:\\|Track05|cda"},
      {"E:\\Disc 2\\Track05.cda", "E:\\Disc 2\\|Track05|cda"},
      {"cda://D,5", "cda:|//D,5|"},
      {"D:Track05.cda", "D:|Track05|cda"},
      {"Track05", "|Track05|"},
      {"D:\\dir.x\\Track05", "D:\\dir.x\\|Track05|"},
      {"D:\\a.b.cda", "D:\\|a.b|cda"},
      {"D:\\.cda", "D:\\||cda"},
      {"D:\\Track05.", "D:\\|Track05|"},
      {"D:\\", "D:\\||"},
      {"", "||"},
  };
  TDiscNames names = SampleNames();
  for (const Case& c : cases) EXPECT_EQ(ExpandTitleTemplate("%8|%7|%9", names, 3, c.file), c.parts) << c.file;
}

// Expansion is one pass over the format, so a name such as 50%1 comes out as it is.
TEST(TitleTemplate, ReplacementsAreNotExpandedAgain) {
  TDiscNames names;
  names.Artist = "50%1";
  names.TrackTitles[1] = "%%";
  EXPECT_EQ(ExpandTitleTemplate("%1 %2", names, 1, "D:\\%9.cda"), "50%1 %%");
  EXPECT_EQ(ExpandTitleTemplate("%7", names, 1, "D:\\%9.cda"), "%9");
}

}  // namespace
