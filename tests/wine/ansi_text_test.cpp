// Outside text in the ANSI code page the program runs under. CTest runs this
// program once per code page (1252, 1251, 932: Wine takes the code page from
// the process's locale), and each row gives the bytes expected in each.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/win32/ansi_text.h"

namespace {

struct Row {
  const char* what;
  std::string text;
  TSourceCharset from;
  std::string cp1252;
  std::string cp1251;
  std::string cp932;
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"empty text", "", TSourceCharset::Utf8, "", "", ""},
      {"plain ASCII", "Abc 12", TSourceCharset::Utf8, "Abc 12", "Abc 12", "Abc 12"},
      {"accented Latin from UTF-8", "Caf\xC3\xA9", TSourceCharset::Utf8, "Caf\xE9", "Cafe",
       "Cafe"},
      {"accented Latin from Latin-1", "Caf\xE9", TSourceCharset::Latin1, "Caf\xE9", "Cafe",
       "Cafe"},
      {"Cyrillic from UTF-8", "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE", TSourceCharset::Utf8, "????",
       "\xCA\xE8\xED\xEE", "\x84\x4B\x84\x79\x84\x7E\x84\x80"},
      {"Japanese from UTF-8", "\xE6\x9D\xB1\xE4\xBA\xAC", TSourceCharset::Utf8, "??", "??",
       "\x93\x8C\x8B\x9E"},
      {"Japanese from Shift-JIS", "\x93\x8C\x8B\x9E", TSourceCharset::ShiftJis, "??", "??",
       "\x93\x8C\x8B\x9E"},
      {"half-width katakana from Shift-JIS", "\xB6\xC5", TSourceCharset::ShiftJis, "??", "??",
       "\xB6\xC5"},
      {"euro sign, at a different place in each code page", "\xE2\x82\xAC", TSourceCharset::Utf8,
       "\x80", "\x88", "?"},
      {"bytes above 0x7F in ASCII text", "A\xE9\x80Z", TSourceCharset::Ascii, "A??Z", "A??Z",
       "A??Z"},
      {"invalid UTF-8 byte", "A\xFFZ", TSourceCharset::Utf8, "A?Z", "A?Z", "A?Z"},
      {"UTF-8 cut inside a character", "Caf\xC3", TSourceCharset::Utf8, "Caf?", "Caf?", "Caf?"},
      // The system marks a lone lead byte with its katakana middle dot, which
      // code page 1252 has a best fit for.
      {"Shift-JIS cut after a lead byte", "A\x93", TSourceCharset::ShiftJis, "A\xB7", "A?",
       "A\x81\x45"},
  };
  return rows;
}

const std::string& Expected(const Row& row) {
  switch (GetACP()) {
    case 1251:
      return row.cp1251;
    case 932:
      return row.cp932;
    default:
      return row.cp1252;
  }
}

// Where each character of an ANSI text ends, by the running code page's lead bytes.
std::vector<size_t> CharacterEnds(const std::string& ansi) {
  std::vector<size_t> ends;
  for (size_t i = 0; i < ansi.size();) {
    bool lead = IsDBCSLeadByte(static_cast<BYTE>(ansi[i])) && i + 1 < ansi.size();
    i += lead ? 2 : 1;
    ends.push_back(i);
  }
  return ends;
}

TEST(AnsiText, RunsUnderTheCodePageCTestAskedFor) {
  const char* wanted = getenv("VANTREL_EXPECT_ACP");
  if (!wanted) GTEST_SKIP() << "run without a code page of its own";
  EXPECT_EQ(std::to_string(GetACP()), wanted);
}

TEST(AnsiText, EachSourceReachesTheCodePageAsItsCharacters) {
  for (const Row& row : Rows()) {
    EXPECT_EQ(ToAnsiText(row.text, row.from, 1000), Expected(row))
        << row.what << " in code page " << GetACP();
  }
}

// Every shorter limit gives the longest whole-character prefix of the full
// text: never a lead byte without its trail byte, never more than the limit.
TEST(AnsiText, CutsOnlyBetweenCharacters) {
  for (const Row& row : Rows()) {
    const std::string& full = Expected(row);
    std::vector<size_t> ends = CharacterEnds(full);
    for (size_t limit = 0; limit <= full.size(); ++limit) {
      size_t whole = 0;
      for (size_t end : ends)
        if (end <= limit) whole = end;
      EXPECT_EQ(ToAnsiText(row.text, row.from, limit), full.substr(0, whole))
          << row.what << ", limit " << limit << ", code page " << GetACP();
    }
  }
}

// Titles cut to the host's buffer: in code page 932 the bytes 93 8C and 8B 9E
// are one character each, in 1252 and 1251 every byte is one.
TEST(AnsiText, AnsiTextIsCutBetweenItsCharacters) {
  const std::string text = "A\x93\x8C\x8B\x9E";
  struct Row {
    size_t limit;
    std::string cp932;
    std::string single_byte;
  };
  const Row rows[] = {
      {10, text, text},
      {5, text, text},
      {4, "A\x93\x8C", "A\x93\x8C\x8B"},
      {2, "A", "A\x93"},
      {0, "", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CutAnsiText(text, row.limit), GetACP() == 932 ? row.cp932 : row.single_byte)
        << "limit " << row.limit << ", code page " << GetACP();
  }
}

// No code page here has characters outside the basic plane; whatever the
// system puts in place of one stays whole.
TEST(AnsiText, CharacterOutsideTheBasicPlaneIsNeverSplit) {
  const std::string text = "A\xF0\x9F\x8E\xB5Z";
  std::string full = ToAnsiText(text, TSourceCharset::Utf8, 1000);
  ASSERT_GE(full.size(), 3u);
  EXPECT_EQ(full.front(), 'A');
  EXPECT_EQ(full.back(), 'Z');
  EXPECT_EQ(full.substr(1, full.size() - 2).find_first_not_of('?'), std::string::npos) << full;
  for (size_t limit = 1; limit < full.size() - 1; ++limit)
    EXPECT_EQ(ToAnsiText(text, TSourceCharset::Utf8, limit), "A") << "limit " << limit;
}

}  // namespace
