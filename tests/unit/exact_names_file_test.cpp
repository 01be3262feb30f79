/*
 * Covers the text file of exact names, one section per disc: ExactSectionValues reads a section as
 * key and value pairs, and WithExactSection returns the whole text with that section replaced,
 * added or removed.
 */
#include "metadata/exact_names_file.h"

#include <gtest/gtest.h>

namespace {

const char kFile[] =
    "; exact names\r\n"
    "[7E5800A1]\r\n"
    "NumTracks=2\r\n"
    "Artist=Bj\xC3\xB6rk\r\n"
    "Artist=second\r\n"
    "no equals sign\r\n"
    "0=J\xC3\xB3ga=x\r\n"
    "[ABCD]\n"
    "NumTracks=5\n";

TEST(ExactNamesFile, ReadsTheSectionOfOneDisc) {
  TExactValues values = ExactSectionValues(kFile, "7e5800a1");
  // Three of five lines count: the repeated Artist and the line without an equals sign are
  // dropped.
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(ExactValue(values, "Artist"), "Bj\xC3\xB6rk") << "the first of repeated keys";
  EXPECT_EQ(ExactValue(values, "0"), "J\xC3\xB3ga=x");
  EXPECT_EQ(ExactValue(ExactSectionValues(kFile, "ABCD"), "NumTracks"), "5");
  // A section must match by its whole name, not by its beginning.
  EXPECT_TRUE(ExactSectionValues(kFile, "ABC").empty());
  EXPECT_TRUE(ExactSectionValues("\xEF\xBB\xBF[X]\nk=v", "X").size() == 1) << "after a byte-order mark";
}

TEST(ExactNamesFile, ReplacesOnlyTheDiscsSection) {
  // Line breaks inside a value are removed, so it cannot start a line of its own.
  std::string replaced = WithExactSection(kFile, "7E5800A1", {{"NumTracks", "1"}, {"0", "a\rb\nc"}});
  EXPECT_EQ(replaced,
            "; exact names\r\n"
            "[7E5800A1]\r\nNumTracks=1\r\n0=abc\r\n"
            "[ABCD]\nNumTracks=5\n");
  // A new section goes at the end, after a last line that had no end.
  EXPECT_EQ(WithExactSection("[A]\nk=v", "B", {{"k", "w"}}), "[A]\nk=v\r\n[B]\r\nk=w\r\n");
  // Without values the section goes, its repeats too.
  EXPECT_EQ(WithExactSection("[A]\nk=1\n[B]\nk=2\n[a]\nk=3\n", "A", {}), "[B]\nk=2\n");
  EXPECT_EQ(WithExactSection("", "A", {}), "");
}

}  // namespace
