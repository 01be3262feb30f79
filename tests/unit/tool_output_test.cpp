// The host tool's text on its way out (a console's UTF-16, a pipe's UTF-8 and
// its line ends), its one wording per mistake, and its usage lines.
#include <gtest/gtest.h>

#include <string>

#include "host_options.h"
#include "output_text.h"
#include "toc_fixture.h"
#include "tool_mistakes.h"

namespace {

// 東京事変, Ελλάδα, Кино, Björk, and U+1D11E (a musical symbol outside the
// first 65536 characters, a surrogate pair in UTF-16).
const std::string kNames = "\xE6\x9D\xB1\xE4\xBA\xAC\xE4\xBA\x8B\xE5\xA4\x89 \xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 "
                           "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE Bj\xC3\xB6rk \xF0\x9D\x84\x9E";

TEST(ToolOutput, AConsoleGetsEveryScriptAsUtf16WithTheSurrogatePairWhole) {
  const std::u16string text = ConsoleText(kNames + "\n");
  EXPECT_EQ(text, u"\u6771\u4EAC\u4E8B\u5909 \u0395\u03BB\u03BB\u03AC\u03B4\u03B1 \u041A\u0438\u043D\u043E Bj\u00F6rk "
                  u"\xD834\xDD1E\n");
  EXPECT_EQ(ConsoleText("a\xFF" "b"), u"a\uFFFD" u"b");  // a stray byte shows as what it is: not text
}

TEST(ToolOutput, APipeGetsUtf8WithoutAByteOrderMarkAndTheLineEndsAsked) {
  EXPECT_EQ(StreamText(kNames + "\n", TLineEnds::Lf), kNames + "\n");
  EXPECT_EQ(StreamText(kNames + "\n", TLineEnds::CrLf), kNames + "\r\n");
  struct Case {
    std::string text;
    std::string lf, crlf;
  } cases[] = {
      {"one\ntwo\n", "one\ntwo\n", "one\r\ntwo\r\n"},
      {"one\r\ntwo", "one\ntwo", "one\r\ntwo"},  // a line end already there stays one
      {"\r  [###] 0:01 ", "\r  [###] 0:01 ", "\r  [###] 0:01 "},  // a redraw is not a line end
      {"\n\n", "\n\n", "\r\n\r\n"},
      {"bad \xC3(", "bad \xEF\xBF\xBD(", "bad \xEF\xBF\xBD("},  // never a broken sequence
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StreamText(c.text, TLineEnds::Lf), c.lf) << c.text;
    EXPECT_EQ(StreamText(c.text, TLineEnds::CrLf), c.crlf) << c.text;
  }
  EXPECT_NE(StreamText(kNames, TLineEnds::Lf).substr(0, 3), "\xEF\xBB\xBF");
}

// One wording per mistake, whichever command meets it.
TEST(ToolMistakes, EachMistakeHasOneWording) {
  const TDiscTOC none{};
  const TDiscTOC enhanced = TocFromFrames({150, 1650, 3000}, 4500, {3});
  TDiscTOC from_two = TocFromFrames({150, 1650, 3000}, 4500);
  from_two.FirstTrack = 2;
  from_two.LastTrack = 4;
  for (int i = 0; i < 4; ++i) from_two.TrackData[i].TrackNumber = static_cast<uint8_t>(i + 2);
  from_two.TrackData[3].TrackNumber = kLeadOutTrackNumber;
  struct Case {
    const TDiscTOC& toc;
    int track;
    bool audio_only;
    std::string message;
  } cases[] = {
      {none, 1, false, "no disc in D:"},
      {none, 1, true, "no disc in D:"},
      {enhanced, 4, false, "track 4 is not on the disc in D: (its tracks are 1 to 3)"},
      {enhanced, 4, true, "track 4 is not on the disc in D: (its tracks are 1 to 3)"},
      {from_two, 1, true, "track 1 is not on the disc in D: (its tracks are 2 to 4)"},
      {enhanced, 3, true, "track 3 is a data track: only audio tracks play or rip"},
      {enhanced, 3, false, ""},  // its Info Box text and tags are there to show
      {enhanced, 2, true, ""},
      {from_two, 2, true, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TrackMistake(c.toc, 'D', c.track, c.audio_only), c.message) << c.track << " " << c.audio_only;

  EXPECT_EQ(ListingMistake(none, 'E'), "no disc in E:");
  EXPECT_EQ(ListingMistake(TocFromFrames({150}, 900, {1}), 'D'), "the disc in D: holds no audio track");
  EXPECT_EQ(ListingMistake(enhanced, 'D'), "");
  // Track 1 is 1500 frames: 20 seconds.
  EXPECT_EQ(SeekMistake(enhanced, 1, 19999), "");
  EXPECT_EQ(SeekMistake(enhanced, 1, 20000), "--seek 20000 is not within track 1, which is 0:20 (20000 ms) long");
}

// A wrong argument names its option, whose one usage line applies.
TEST(ToolUsage, AMistakeNamesItsOptionAndItsUsageLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message, usage;
  } cases[] = {
      {{"--play", "100"}, "--play wants a number from 0 to 99",
       "usage: vantrel-host [--demo | --image F.cue] --play N [--out F.wav] [--seek ms]"},
      {{"--list", "--seek", "5"}, "--seek needs --play", "usage: vantrel-host [--demo | --image F.cue] --play N --seek ms"},
      {{"--image"}, "--image wants a file name", "usage: vantrel-host [--demo | --image F.cue] --image F.cue --list"},
      {{"--no-server", "--list"}, "--no-server goes with --demo",
       "usage: vantrel-host [--demo | --image F.cue] --demo --no-server --list"},
      {{"--demo"}, "nothing to do: give --list, --info, --tags, --art, --play, --rip, --offset, --find-offset or --forget",
       "usage: vantrel-host [--demo | --image F.cue] --list | --info N | --tags N | --play N | --rip N"},
      {{"--bogus"}, "unknown argument --bogus: vantrel-host --help lists the options",
       "usage: vantrel-host [--demo | --image F.cue] --list | --info N | --tags N | --play N | --rip N"},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv = {const_cast<char*>("vantrel-host")};
    for (const std::string& argument : c.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    HostOptions options;
    HostOptionsMistake mistake;
    ASSERT_FALSE(ParseHostOptions(static_cast<int>(argv.size()), argv.data(), options, mistake)) << c.message;
    EXPECT_EQ(mistake.message, c.message);
    EXPECT_EQ(UsageLine(mistake.option), c.usage) << c.message;
  }
  // --help lists every option once.
  const std::string help = HostUsage();
  for (const char* option : {"--demo", "--no-server", "--image", "--forget", "--list", "--info", "--tags", "--art",
                             "--play", "--rip", "--verify", "--out", "--read-offset", "--offset", "--find-offset",
                             "--drive-offset", "--hidden-track", "--secure", "--misread-once", "--misread-always",
                             "--no-c2", "--seek", "--verbose", "--help"})
    EXPECT_NE(help.find(std::string("\n  ") + option), std::string::npos) << option;
}

}  // namespace
