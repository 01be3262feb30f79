/*
 * Runs a table of switch settings through CDDBPageEnablingFor and compares the six flags it
 * returns with the row's expected ones. The rules are checked as a pure mapping from checks to
 * enabling, with no page or window involved. The row's label is streamed into each comparison, so
 * a failure names its case.
 */
#include "config/cddb_page_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(CDDBPageRules, ControlsFollowTheSwitches) {
  // Rows are positional, so reordering the members of either struct would change what they mean.
  // Some rows stop early and leave the trailing members at their defaults.
  struct Case {
    const char* what;
    CDDBPageChecks checks;  // use_cddb, use_local, use_proxy, http, use_cd_text, use_musicbrainz,
                            // use_accuraterip
    CDDBPageEnabling enabled;  // use_proxy, cddb_address, proxy_address, protocol, title_format,
                               // musicbrainz_address
  } cases[] = {
      {"all off", {false, false, false, false}, {false, false, false, false, false}},
      {"local only", {false, true, true, true}, {false, false, false, false, true}},
      {"internet, native", {true, false, true, false}, {false, true, false, true, true}},
      {"internet, HTTP, no proxy", {true, false, false, true}, {true, true, false, true, true}},
      {"internet, HTTP, proxy", {true, true, true, true}, {true, true, true, true, true}},
      {"CD-Text only", {false, false, true, true, true}, {false, false, false, false, true}},
      {"MusicBrainz only, proxy", {false, false, true, false, false, true}, {true, false, true, false, true, true}},
      {"MusicBrainz and native CDDB", {true, false, false, false, false, true}, {true, true, false, true, true, true}},
      {"AccurateRip only, proxy", {false, false, true, false, false, false, true},
       {true, false, true, false, false, false}},
  };
  for (const Case& c : cases) {
    // A ticked proxy switch is not enough by itself: "internet, native" sets it with http off and
    // expects both proxy flags false, while "internet, HTTP, proxy" expects both true.
    const CDDBPageEnabling e = CDDBPageEnablingFor(c.checks);
    EXPECT_EQ(e.use_proxy, c.enabled.use_proxy) << c.what;
    EXPECT_EQ(e.cddb_address, c.enabled.cddb_address) << c.what;
    EXPECT_EQ(e.proxy_address, c.enabled.proxy_address) << c.what;
    EXPECT_EQ(e.protocol, c.enabled.protocol) << c.what;
    EXPECT_EQ(e.title_format, c.enabled.title_format) << c.what;
    EXPECT_EQ(e.musicbrainz_address, c.enabled.musicbrainz_address) << c.what;
  }
}

}  // namespace
