#include "metadata/cdplayer_ini/local_record.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/unicode_text.h"

namespace {

using Keys = std::map<std::string, std::string>;

constexpr uint32_t kLatin1 = 28591;
constexpr uint32_t kAscii = 20127;

// cdplayer.ini in ISO 8859-1: what it lacks becomes "?". Decoding knows
// Latin-1 and ASCII, so that a record can claim either.
TAnsiCodec Latin1Codec() {
  TAnsiCodec codec;
  codec.CodePage = kLatin1;
  codec.Encode = [](std::string_view utf8) {
    std::string ansi;
    for (char16_t unit : Utf16FromUtf8(utf8)) ansi += unit < 0x100 ? static_cast<char>(unit) : '?';
    return ansi.substr(0, kMaxLocalValueBytes);
  };
  codec.Decode = [](std::string_view ansi, uint32_t code_page) {
    return code_page == kLatin1 ? Utf8FromLatin1(ansi) : Utf8FromAscii(ansi);
  };
  return codec;
}

struct Stored {
  Keys ini;
  TExactValues exact;
};

Stored Store(unsigned track_count, const TDiscNames& names, unsigned first_track = 1) {
  TLocalRecords records = LocalRecordsOfNames(track_count, names, Latin1Codec(), first_track);
  Stored stored;
  for (const auto& [key, value] : records.Ini) stored.ini[key] = value;
  stored.exact = records.Exact;
  return stored;
}

bool Read(unsigned track_count, const Stored& stored, TDiscNames& names, TExactReadOutcome& outcome,
          unsigned first_track = 1) {
  return NamesFromLocalRecords(
      track_count, [&](const std::string& key) { return stored.ini.count(key) ? stored.ini.at(key) : ""; },
      stored.exact, Latin1Codec(), names, outcome, first_track);
}

const std::string kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本
const std::string kIcelandic = "J\xC3\xB3ga";               // Jóga, in Latin-1 too

// Key k of a record is the disc's k-th track in order; the names keep the
// titles by track number.
TEST(LocalRecord, KeysFollowTheDiscsTracksFromItsFirst) {
  struct Case {
    unsigned first_track;
    unsigned track_count;
  } cases[] = {{1, 3}, {2, 3}, {2, 99}, {0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first_track) + " + " + std::to_string(c.track_count));
    const unsigned first = c.first_track == 0 ? 1 : c.first_track;
    const unsigned last = std::min(first + c.track_count - 1, kMaxDiscEntries);
    TDiscNames names;
    names.Artist = "Artist";
    for (unsigned t = first; t <= last; ++t) names.TrackTitles[t] = "Track " + std::to_string(t);
    names.TrackArtists[first] = "Guest";
    TLocalRecords records = LocalRecordsOfNames(c.track_count, names, Latin1Codec(), c.first_track);
    ASSERT_GE(records.Ini.size(), 4u);
    EXPECT_EQ(records.Ini[0].first, "Artist");
    EXPECT_EQ(records.Ini[1].first, "Title");
    EXPECT_EQ(records.Ini[2], (std::pair<std::string, std::string>("NumTracks", std::to_string(c.track_count))));
    EXPECT_EQ(records.Ini[3], (std::pair<std::string, std::string>("0", "Guest / Track " + std::to_string(first))));
    EXPECT_EQ(records.Ini.size(), 3 + last - first + 1) << "no key past the stored tracks";

    Stored stored = Store(c.track_count, names, c.first_track);
    TDiscNames read;
    TExactReadOutcome outcome;
    ASSERT_TRUE(Read(c.track_count, stored, read, outcome, c.first_track));
    EXPECT_FALSE(outcome.Stale);
    EXPECT_EQ(read.TrackTitles[first - 1], "");
    // The compilation's track reads back as its artist and its title, not as one title.
    EXPECT_EQ(read.TrackTitles[first], "Track " + std::to_string(first));
    EXPECT_EQ(read.TrackArtists[first], "Guest");
    EXPECT_EQ(read.TrackTitles[last], "Track " + std::to_string(last));

    // Without the exact record, cdplayer.ini's text is all there is.
    stored.exact.clear();
    ASSERT_TRUE(Read(c.track_count, stored, read, outcome, c.first_track));
    EXPECT_EQ(read.TrackTitles[first], "Guest / Track " + std::to_string(first));
    EXPECT_EQ(read.TrackArtists[first], "");
  }
}

TDiscNames JapaneseNames() {
  TDiscNames names;
  names.Artist = kJapanese;
  names.Album = kIcelandic;
  names.TrackTitles[1] = kJapanese + "1";
  names.TrackTitles[2] = "Two";
  names.TrackArtists[2] = kJapanese;
  names.Year = "2001";
  names.Genre = "J-Pop";
  names.Catalogue = "4942463511227";
  names.DiscNumber = 1;
  names.DiscCount = 2;
  names.TrackComposers[0] = "Disc Composer";
  names.TrackComposers[2] = kJapanese;
  names.TrackIsrcs[1] = "JPXX00100001";
  names.Valid = true;
  return names;
}

void ExpectSameNames(const TDiscNames& a, const TDiscNames& b) {
  EXPECT_EQ(a.Artist, b.Artist);
  EXPECT_EQ(a.Album, b.Album);
  EXPECT_EQ(a.Year, b.Year);
  EXPECT_EQ(a.Genre, b.Genre);
  EXPECT_EQ(a.Catalogue, b.Catalogue);
  EXPECT_EQ(a.DiscNumber, b.DiscNumber);
  EXPECT_EQ(a.DiscCount, b.DiscCount);
  EXPECT_EQ(a.Valid, b.Valid);
  for (unsigned t = 0; t <= kMaxDiscEntries; ++t) {
    EXPECT_EQ(a.TrackTitles[t], b.TrackTitles[t]) << t;
    EXPECT_EQ(a.TrackArtists[t], b.TrackArtists[t]) << t;
    EXPECT_EQ(a.TrackComposers[t], b.TrackComposers[t]) << t;
    EXPECT_EQ(a.TrackIsrcs[t], b.TrackIsrcs[t]) << t;
  }
}

TEST(LocalRecord, NamesOutsideTheCodePageReadBackExactly) {
  Stored stored = Store(2, JapaneseNames());
  EXPECT_EQ(stored.ini["Artist"], "??");
  EXPECT_EQ(stored.ini["Title"], "J\xF3ga");
  EXPECT_EQ(stored.ini["1"], "?? / Two");
  TDiscNames read;
  TExactReadOutcome outcome;
  ASSERT_TRUE(Read(2, stored, read, outcome));
  ExpectSameNames(read, JapaneseNames());
  EXPECT_FALSE(outcome.Stale);
}

// A value changed in cdplayer.ini, by the user or another program, wins over
// the exact name written with the old one, which is dropped from the record.
TEST(LocalRecord, AChangedCdplayerIniValueWins) {
  struct Case {
    const char* what;
    const char* key;
    const char* value;  // null: the key removed
    std::string TDiscNames::*disc_field;
    unsigned track;  // else, the title of this track
    std::string expected;
    std::vector<std::string> dropped;
  } cases[] = {
      {"the artist", "Artist", "Somebody", &TDiscNames::Artist, 0, "Somebody", {"Artist", "Artist.ini"}},
      {"the album removed", "Title", nullptr, &TDiscNames::Album, 0, "", {"Title", "Title.ini"}},
      {"a compilation's track", "1", "Other / Song", nullptr, 2, "Other / Song", {"1", "1.ini", "1.Artist"}},
      {"a track, Latin-1 text", "0", "\xE9t\xE9", nullptr, 1, "\xC3\xA9t\xC3\xA9", {"0", "0.ini"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stored stored = Store(2, JapaneseNames());
    if (c.value) stored.ini[c.key] = c.value;
    else stored.ini.erase(c.key);
    TDiscNames read;
    TExactReadOutcome outcome;
    ASSERT_TRUE(Read(2, stored, read, outcome));
    TDiscNames expected = JapaneseNames();
    if (c.disc_field) expected.*c.disc_field = c.expected;
    else expected.TrackTitles[c.track] = c.expected, expected.TrackArtists[c.track] = "";
    ExpectSameNames(read, expected);
    EXPECT_TRUE(outcome.Stale);
    for (const std::string& key : c.dropped) {
      bool kept = false;
      for (const auto& entry : outcome.Kept) kept = kept || entry.first == key;
      EXPECT_FALSE(kept) << key;
    }
    EXPECT_EQ(outcome.Kept.size() + c.dropped.size(), stored.exact.size());
    // The record without its stale texts reads as cdplayer.ini holds the disc now.
    stored.exact = outcome.Kept;
    ASSERT_TRUE(Read(2, stored, read, outcome));
    ExpectSameNames(read, expected);
    EXPECT_FALSE(outcome.Stale);
  }
}

TEST(LocalRecord, WithoutItsCdplayerIniRecordTheExactRecordIsStale) {
  Stored stored = Store(2, JapaneseNames());
  TDiscNames read;
  read.Artist = "untouched";
  TExactReadOutcome outcome;
  stored.ini["NumTracks"] = "3";
  EXPECT_FALSE(Read(2, stored, read, outcome));
  EXPECT_EQ(read.Artist, "untouched");
  EXPECT_TRUE(outcome.Stale);
  EXPECT_TRUE(outcome.Kept.empty());

  // An exact record of another track count is not this disc's: cdplayer.ini names it.
  stored = Store(3, JapaneseNames());
  stored.ini["NumTracks"] = "2";
  ASSERT_TRUE(Read(2, stored, read, outcome));
  EXPECT_EQ(read.Artist, "??");
  EXPECT_EQ(read.Year, "");
  EXPECT_TRUE(outcome.Stale);
  EXPECT_TRUE(outcome.Kept.empty());
}

// The ANSI copies are compared in the code page they were written in, so an
// exact name survives a change of the system's code page.
TEST(LocalRecord, TheWrittenTextIsComparedInItsOwnCodePage) {
  TDiscNames names;
  names.Artist = kIcelandic;
  Stored stored = Store(1, names);
  for (auto& [key, value] : stored.exact)
    if (key == "CodePage") value = std::to_string(kAscii);
    else if (key == "Artist.ini") value = "J?ga";
  TDiscNames read;
  TExactReadOutcome outcome;
  ASSERT_TRUE(Read(1, stored, read, outcome));
  EXPECT_EQ(read.Artist, kIcelandic);
  EXPECT_FALSE(outcome.Stale);
}

}  // namespace
