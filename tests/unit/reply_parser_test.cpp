/*
 * Feeds CDDB record text to ParseReply and compares the names it leaves in a TDiscNames. Lines are
 * matched by keyword, the values of a repeated keyword are joined, and joined titles are split
 * into artist and title at " / ". A track title lands at the index of its track number. Most tests
 * use short literal records for single rules; the last two read shared files and are skipped when
 * these are absent.
 */
#include "metadata/cddb/reply_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "shared_data.h"

namespace {

// Starts from empty names, as ParseReply appends to what it is given, and leaves out the first
// track, which then counts as 1.
TDiscNames Parse(std::string_view text) {
  TDiscNames names;
  ParseReply(names, text);
  return names;
}

TEST(ParseReply, RecordWithContinuedTitle) {
  // The two TTITLE1 values are joined as they stand; the space before "and" comes from the second
  // line, as none is added.
  TDiscNames names = Parse(
      "# xmcd\r\n"
      "DISCID=0c025803\r\n"
      "DTITLE=Some Artist / Some Album\r\n"
      "TTITLE0=First\r\n"
      "TTITLE1=Second part\r\n"
      "TTITLE1= and more\r\n"
      "TTITLE2=Third\r\n"
      "EXTD=Extra\r\n");
  EXPECT_EQ(names.Artist, "Some Artist");
  EXPECT_EQ(names.Album, "Some Album");
  EXPECT_EQ(names.TrackTitles[1], "First");
  EXPECT_EQ(names.TrackTitles[2], "Second part and more");
  EXPECT_EQ(names.TrackTitles[3], "Third");
  EXPECT_EQ(names.TrackTitles[4], "");
  EXPECT_TRUE(names.Valid);
}

TEST(ParseReply, DiscTitleSplit) {
  // The first " / " splits, later ones stay in the album, and a slash without blanks around it is
  // text. The split has to wait until the lines are joined: "Artist /" and " Album" form the
  // separator only together.
  struct Case {
    const char* record;
    const char* artist;
    const char* album;
  } cases[] = {
      {"DTITLE=Only A Title\r\n", "Only A Title", ""},
      {"DTITLE=A / B / C\r\n", "A", "B / C"},
      {"DTITLE=AC/DC / Back/In Black\r\n", "AC/DC", "Back/In Black"},
      {"DTITLE=Long Art\r\nDTITLE=ist / Album\r\n", "Long Artist", "Album"},
      {"DTITLE=Artist /\r\nDTITLE= Album\r\n", "Artist", "Album"},
      {"DTITLE= / \r\n", "", ""},
      {"DTITLE=\r\n", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    TDiscNames names = Parse(c.record);
    EXPECT_EQ(names.Artist, c.artist);
    EXPECT_EQ(names.Album, c.album);
  }
}

TEST(ParseReply, TrackTitleLines) {
  // The index is the number after TTITLE plus 1; text that is no number, or one too large for 32
  // bits, counts as 0. The value starts after the first "=", keeps its blanks and later "=" signs,
  // and backslash sequences stay undecoded.
  struct Case {
    const char* record;
    unsigned index;  // into TrackTitles
    const char* title;
  } cases[] = {
      {"TTITLE99=Last\r\n", 100, "Last"},
      {"TTITLE098=Leading zero\r\n", 99, "Leading zero"},
      {"TTITLEx=abc\r\n", 1, "abc"},  // not a number: track 0
      {"TTITLE=none\r\n", 1, "none"},
      {"TTITLE4294967296=too big\r\n", 1, "too big"},
      {"TTITLE+7=signed\r\n", 8, "signed"},
      {"TTITLE3=\r\n", 4, ""},
      {"TTITLE3=  spaced \\n\\t\\\\ kept\r\n", 4, "  spaced \\n\\t\\\\ kept"},
      {"TTITLE3=a=b\r\n", 4, "a=b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    TDiscNames names = Parse(c.record);
    EXPECT_EQ(names.TrackTitles[c.index], c.title);
    EXPECT_TRUE(names.Valid);
  }
}

TEST(ParseReply, TitlesAreKeptByTrackNumber) {
  // A record lists the disc's tracks in order: on a disc whose first track is
  // 2, TTITLE0 is track 2's title.
  struct Case {
    // The index is the first track plus the number in the line: 2 + 8 = 10, and 2 + 98 = 100 is
    // the last slot.
    unsigned first_track;
    const char* record;
    unsigned index;  // into TrackTitles
    const char* title;
  } cases[] = {
      {1, "TTITLE0=First\r\n", 1, "First"},
      {2, "TTITLE0=First\r\n", 2, "First"},
      {2, "TTITLE8=Ninth\r\n", 10, "Ninth"},
      {2, "TTITLE98=Last\r\n", 100, "Last"},
      {0, "TTITLE0=First\r\n", 1, "First"},  // a first track of 0 counts as 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    TDiscNames names;
    ParseReply(names, c.record, c.first_track);
    EXPECT_EQ(names.TrackTitles[c.index], c.title) << c.first_track;
    // Every other slot is compared too, so a title stored twice or beside its place is caught.
    for (unsigned i = 0; i <= kMaxDiscEntries; ++i)
      if (i != c.index) EXPECT_EQ(names.TrackTitles[i], "") << i;
  }
  // Past index 100 nothing is kept.
  TDiscNames names;
  // 2 + 99 is 101, one past the last slot, though the same line fits on a disc starting at 1.
  ParseReply(names, "TTITLE99=Beyond\r\n", 2);
  for (const std::string& title : names.TrackTitles) EXPECT_EQ(title, "");
}

TEST(ParseReply, YearGenreAndACompilationsTrackArtists) {
  TDiscNames names = Parse(
      "DTITLE=Various / Hits\r\nDYEAR=19\r\nDYEAR=97\r\nDGENRE=Pop\r\nDGENREX=no\r\n"
      "TTITLE0=Band / Song / Part\r\nTTITLE1=Solo\r\nTTITLE2=Various / Own\r\nTTITLE3= / Untitled\r\n"
      "TTITLE4=Lone /\r\nTTITLE4= \r\n");
  EXPECT_EQ(names.Year, "1997");
  EXPECT_EQ(names.Genre, "Pop");
  // A track title splits at its first " / " like the disc's. "Various" in track 3 equals the
  // disc's artist and is left out, and "Lone /" joined with " " gives an artist with an empty
  // title.
  struct {
    unsigned track;
    const char* artist;
    const char* title;
  } tracks[] = {{1, "Band", "Song / Part"}, {2, "", "Solo"}, {3, "", "Own"}, {4, "", "Untitled"}, {5, "Lone", ""}};
  for (const auto& t : tracks) {
    EXPECT_EQ(names.TrackArtists[t.track], t.artist) << t.track;
    EXPECT_EQ(names.TrackTitles[t.track], t.title) << t.track;
  }
}

TEST(ParseReply, IgnoredLines) {
  // Ignored means that no artist, album or title comes of the line; DYEAR and DGENRE still fill
  // their own fields, as the test before shows. A negative number drops the line, whereas text
  // that is no number counts as 0.
  const char* ignored[] = {
      "TTITLE100=Too far\r\n",
      "TTITLE-1=Negative\r\n",
      "ttitle0=lower case\r\ndtitle=lower / case\r\n",
      "# TTITLE0=comment\r\n",
      " TTITLE0=indented\r\n",
      "EXTT0=ext\r\nEXTD=ext\r\nPLAYORDER=1\r\nDGENRE=Rock\r\nDYEAR=1999\r\n",
      "TTITLE0 no equals\r\nDTITLE no equals\r\n",
  };
  for (const char* record : ignored) {
    SCOPED_TRACE(record);
    TDiscNames names = Parse(record);
    EXPECT_EQ(names.Artist, "");
    EXPECT_EQ(names.Album, "");
    for (unsigned i = 0; i <= kMaxDiscEntries; ++i) EXPECT_EQ(names.TrackTitles[i], "") << i;
    EXPECT_TRUE(names.Valid) << "a record without names still counts as read";
  }
}

TEST(ParseReply, LineEndsNeverReachAValue) {
  struct Case {
    // A value ends at the first CR or LF. After "Cut" the rest up to the LF is dropped, and
    // parsing goes on with the next line.
    const char* record;
    const char* title1;
    const char* title2;
  } cases[] = {
      {"TTITLE0=Bare\nTTITLE1=LF\n", "Bare", "LF"},
      {"TTITLE0=No end", "No end", ""},
      {"TTITLE0=Mixed\r\nTTITLE1=Ends\n", "Mixed", "Ends"},
      {"TTITLE0=Cut\rhere\r\nTTITLE1=x\r\n", "Cut", "x"},
      // A keyword line without "=" takes no value from the next line.
      {"TTITLE0\nTTITLE1=Next\n", "", "Next"},
      {"", "", ""},
      {"\n\n\r\n", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    TDiscNames names = Parse(c.record);
    EXPECT_EQ(names.TrackTitles[1], c.title1);
    EXPECT_EQ(names.TrackTitles[2], c.title2);
  }
}

TEST(ParseReply, ValuesAreAppendedToWhatTheNamesHold) {
  TDiscNames names;
  // A caller has to allow for this: names used for two records would hold both titles run
  // together.
  names.TrackTitles[1] = "old ";
  ParseReply(names, "TTITLE0=new\r\n");
  EXPECT_EQ(names.TrackTitles[1], "old new");
}

TEST(ParseReply, BytesPassThrough) {
  // An embedded NUL stays a byte like any other.
  std::string record = std::string("DTITLE=Art\xE4st / Alb") + '\0' + "um\r\nTTITLE0=\xC3\xA9t\xC3\xA9\r\n";
  TDiscNames names = Parse(record);
  EXPECT_EQ(names.Artist, "Art\xE4st");
  // The length 6 is needed, as the constructor would otherwise stop at the NUL and expect only
  // "Alb".
  EXPECT_EQ(names.Album, std::string("Alb\0um", 6));
  EXPECT_EQ(names.TrackTitles[1], "\xC3\xA9t\xC3\xA9");
}

// Real records as servers delivered them.
struct RecordCase {
  const char* file;
  const char* artist;
  const char* album;
  unsigned index;
  const char* title;
  // Rows that leave this out require that the track has no artist of its own.
  const char* track_artist = "";
};

TEST(ParseReply, RealRecords) {
  const RecordCase cases[] = {
      {"crlf-lines_a10b600c.xmcd", "Motorhead", "Inferno", 5, "Life's A Bitch"},
      {"crlf-lines_a10b600c.xmcd", "Motorhead", "Inferno", 12, "Whorehouse Blues"},
      {"continuation-lines_0a0f5811.xmcd", "Maria Venuti",
       "Maria Venuti Sings Schubert, Schoenberg, Schumann", 3,
       "4 Lieder Nach Texten V. Richard Dehmel Op. 2: Schenk Mir Deinen Goldenen Kamm"},
      {"continuation-lines_0a0f5811.xmcd", "Maria Venuti",
       "Maria Venuti Sings Schubert, Schoenberg, Schumann", 6,
       "4 Lieder Der Mignon Nach Goethe: Kennst Du Das Land Op. 62, No. 1"},
      {"latin1-byte_2b055c04.xmcd", "Tuhonvarjo", "Syvyyden Syli", 3, "Joutsenen Siivill\xE4"},
      {"utf8-and-continuation_1c11c714.xmcd", "Various", "Jazz Manouche CD 1", 1,
       "Bireli Lagr\xC3\xA8ne: New York City  "},
      {"utf8-and-continuation_1c11c714.xmcd", "Various", "Jazz Manouche CD 1", 20,
       "Le Quintette Du Hot Club De France, Django Reinhardt: Manoir De Mes R\xC3\xAAves"},
      {"synthetic-torture_12345678.xmcd", "DiscArtist", "DiscTitle", 3, "TrackTitle3", "TrackArtist3 cntd."},
      {"synthetic-torture_12345678.xmcd", "DiscArtist", "DiscTitle", 5, "TrackTitle5", "TrackArtist5"},
      {"synthetic-torture_12345678.xmcd", "DiscArtist", "DiscTitle", 16, "TrackTitle16 cntd."},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " track " + std::to_string(c.index));
    std::string record;
    // GTEST_SKIP returns from the test, so the first file not found also ends the rows after it.
    if (!ReadSharedFile(std::string("cddb/records/") + c.file, record)) GTEST_SKIP() << "shared data absent";
    TDiscNames names = Parse(record);
    EXPECT_EQ(names.Artist, c.artist);
    EXPECT_EQ(names.Album, c.album);
    EXPECT_EQ(names.TrackTitles[c.index], c.title);
    EXPECT_EQ(names.TrackArtists[c.index], c.track_artist);
    for (unsigned i = 1; i <= kMaxDiscEntries; ++i)
      EXPECT_EQ(names.TrackTitles[i].find_first_of("\r\n"), std::string::npos) << i;
  }
}

TEST(ParseReply, RealServerReplyAfterItsStatusLine) {
  std::string reply;
  if (!ReadSharedFile("cddb/records/server-210-reply-with-data-track_8309a80a.txt", reply))
    GTEST_SKIP() << "shared data absent";
  // The transports hand over the record from its first "#", without the final "." line.
  std::string record = reply.substr(reply.find('#'));
  // rfind takes the last match, so a period ending an earlier line cuts nothing off. Without a
  // match erase would throw, as substr would without a "#".
  record.erase(record.rfind(".\n"));
  TDiscNames names = Parse(record);
  EXPECT_EQ(names.Artist, "Loreena McKennitt");
  EXPECT_EQ(names.Album, "Elemental (Limited Edition with Bonus DVD)");
  EXPECT_EQ(names.TrackTitles[1], "Blacksmith");
  EXPECT_EQ(names.TrackTitles[10], "Enhanced CD Data");
  EXPECT_EQ(names.TrackTitles[11], "");
  EXPECT_EQ(names.Year, "2004");
  EXPECT_EQ(names.Genre, "Celtic");
}

}  // namespace
