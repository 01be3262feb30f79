// The one filter that names from outside pass before they are shown and
// stored, rule by rule, and each way in that relies on it: a CR or LF left in
// a name would split its cdplayer.ini line, another control byte would reach
// a title or a terminal.
#include "metadata/stored_text.h"

#include <gtest/gtest.h>

#include <string>

#include "metadata/cddb/cddb_client_texts.h"
#include "metadata/disc_names.h"
#include "metadata/exact_names_file.h"

namespace {

TEST(StoredText, EachRuleOfTheFilter) {
  struct Case {
    const char* what;
    std::string value;
    std::string kept;
  } cases[] = {
      {"a bell", "Bell\aHere", "BellHere"},
      {"escape, tab, NUL and DEL", std::string("\x1B]0;t\x07 x\0y\x7F\t", 12), "]0;t xy"},
      {"line breaks", "A\r\nB\rC\n", "ABC"},
      {"a line never starts anew", "A\r\nNumTracks=1", "ANumTracks=1"},
      {"bytes above 127 are text", "Lagr\xC3\xA8ne Siivill\xE4", "Lagr\xC3\xA8ne Siivill\xE4"},
      {"blanks and backslashes stay", " \\n kept ", " \\n kept "},
  };
  for (const Case& c : cases) EXPECT_EQ(DropControlCharacters(c.value), c.kept) << c.what;
  for (int byte = 0; byte < 0x20; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(DropControlCharacters("x" + one + "y"), "xy") << byte;
  }
}

// Every way a name comes in takes the same filter.
TEST(StoredText, EveryWayInFilters) {
  TUserNames typed;
  typed.Title = "Typed\r\nTitle\a";
  typed.Album = "Al\x1B" "bum";
  TDiscNames names;
  ApplyUserNames(typed, 1, names);
  EXPECT_EQ(names.TrackTitles[1], "TypedTitle");
  EXPECT_EQ(names.Album, "Album");

  const TDiscNames read = NamesFromReadAnswer("DTITLE=Art\aist / Al\x7F" "bum\r\nTTITLE0=On\x1B" "e\r\n");
  EXPECT_EQ(read.Artist, "Artist");
  EXPECT_EQ(read.Album, "Album");
  EXPECT_EQ(read.TrackTitles[1], "One");

  const std::string file = WithExactSection("", "ABCD", {{"Artist", "Two\r\nLines\a"}});
  const TExactValues values = ExactSectionValues(file, "ABCD");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].second, "TwoLines");
}

}  // namespace
