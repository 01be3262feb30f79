#include "metadata/cd_text/cd_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "cd_text_packs.h"
#include "shared_data.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<TCdTextBlock> Decode(const std::vector<uint8_t>& bytes) { return DecodeCdText(bytes.data(), bytes.size()); }

// The recorded names are UTF-8; the packs hold ASCII or ISO 8859-1.
std::string Utf8OfLatin1(const std::string& text) {
  std::string out;
  // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative and pass
  // the ASCII test below.
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Two bytes carry the 8 bits: 0xE4 gives 0xC0 | 3 = 0xC3 here and 0x80 | 0x24 = 0xA4 next.
      // The shift binds tighter than the "|".
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// An absent key becomes an empty string, which is also what Of gives for a text the block lacks,
// so both sides compare equal. The contains test must come first, because operator[] on a const
// object requires the key to exist.
std::string Recorded(const nlohmann::json& entry, const char* key) {
  return entry.contains(key) ? entry[key].get<std::string>() : std::string();
}

// shift: how many numbers later than recorded the block's tracks are.
void ExpectRecordedNames(const TCdTextBlock& block, const nlohmann::json& recorded, unsigned shift = 0) {
  static const struct {
    TCdTextField field;
    const char* album_key;
    const char* track_key;
  } kFields[] = {
      {TCdTextField::Title, "title", "title"},           {TCdTextField::Performer, "performer", "performer"},
      {TCdTextField::Songwriter, "songwriter", "songwriter"}, {TCdTextField::Composer, "composer", "composer"},
      {TCdTextField::Arranger, "arranger", "arranger"},     {TCdTextField::Message, "message", "message"},
      {TCdTextField::Code, "upc_ean", "isrc"},
  };
  const nlohmann::json& tracks = recorded["tracks"];
  for (const auto& f : kFields) {
    SCOPED_TRACE(f.album_key);
    EXPECT_EQ(Utf8OfLatin1(block.Of(f.field, 0)), Recorded(recorded["album"], f.album_key));
    for (const nlohmann::json& track : tracks) {
      unsigned t = track["number"].get<unsigned>() + shift;
      EXPECT_EQ(Utf8OfLatin1(block.Of(f.field, t)), Recorded(track, f.track_key)) << "track " << t;
    }
    if (shift > 0) EXPECT_EQ(block.Of(f.field, shift), "") << "before the first track";
    EXPECT_EQ(block.Of(f.field, static_cast<unsigned>(tracks.size()) + shift + 1), "");
  }
}

// Every dump, with and without the READ TOC header, decodes to the names
// recorded beside it.
TEST(CdText, RealDumpsDecodeToTheirRecordedNames) {
  if (SharedDataDir().empty()) GTEST_SKIP() << "no shared data";
  const char* dumps[] = {"libburn-doc-nightcats-cue.cdt", "libburn-doc-nightcats-cue.mmc",
                         "libcdio-joyful-nights-2lang.cdt", "libcdio-joyful-nights-2lang.mmc"};
  for (const char* dump : dumps) {
    SCOPED_TRACE(dump);
    std::string name(dump), packs, json;
    ASSERT_TRUE(ReadSharedFile("cdtext/" + name, packs));
    ASSERT_TRUE(ReadSharedFile("cdtext/" + name.substr(0, name.size() - 4) + ".json", json));
    nlohmann::json recorded = nlohmann::json::parse(json)["decoded"]["blocks"];
    std::vector<TCdTextBlock> blocks = Decode(Bytes(packs));
    ASSERT_EQ(blocks.size(), recorded.size());
    for (size_t b = 0; b < blocks.size(); ++b) {
      SCOPED_TRACE("block " + std::to_string(b));
      EXPECT_TRUE(blocks[b].HasSizeInfo);
      EXPECT_EQ(blocks[b].Number, recorded[b]["block"].get<unsigned>());
      EXPECT_EQ(blocks[b].Language, recorded[b]["language_code"].get<unsigned>());
      EXPECT_EQ(blocks[b].CharacterCode, recorded[b]["character_code"].get<unsigned>());
      ExpectRecordedNames(blocks[b], recorded[b]);
    }
  }
}

std::string Bracketed(const std::string& text, uint8_t code) { return "[" + std::to_string(code) + "]" + text; }

void SetCrc(uint8_t* pack) {
  uint16_t crc = CdTextPackCrc(pack);
  pack[16] = static_cast<uint8_t>(crc >> 8);
  pack[17] = static_cast<uint8_t>(crc);
}

// The packs of a disc whose tracks are numbered one later: its track bytes
// and the size information's first and last track moved on, the disc's
// entries (track byte 0) left as they are.
std::vector<uint8_t> FromTrackTwo(std::vector<uint8_t> packs) {
  for (size_t at = 0; at + kCdTextPackBytes <= packs.size(); at += kCdTextPackBytes) {
    uint8_t* pack = packs.data() + at;
    if (pack[0] == 0x8F && pack[1] == 0) {
      ++pack[5];
      ++pack[6];
    } else if (pack[0] != 0x8F && pack[1] != 0) {
      ++pack[1];
    }
    SetCrc(pack);
  }
  return packs;
}

// A disc whose lost size information leaves only the packs' track bytes.
std::vector<uint8_t> WithoutSizeInfo(const std::vector<uint8_t>& packs) {
  std::vector<uint8_t> out;
  for (size_t at = 0; at + kCdTextPackBytes <= packs.size(); at += kCdTextPackBytes)
    if (packs[at] != 0x8F) out.insert(out.end(), packs.begin() + at, packs.begin() + at + kCdTextPackBytes);
  return out;
}

// A disc from track 2: the strings after the disc's own belong to tracks 2,
// 3, ... as the size information and the packs' track bytes say, and no text
// is track 1's. A real dump moved on by one track, and short titles that end
// inside the pack holding the album's.
TEST(CdText, TracksAreNumberedAsThePacksNumberThem) {
  if (SharedDataDir().empty()) GTEST_SKIP() << "no shared data";
  std::string packs, json;
  ASSERT_TRUE(ReadSharedFile("cdtext/libburn-doc-nightcats-cue.cdt", packs));
  ASSERT_TRUE(ReadSharedFile("cdtext/libburn-doc-nightcats-cue.json", json));
  nlohmann::json recorded = nlohmann::json::parse(json)["decoded"]["blocks"][0];
  for (bool size_info : {true, false}) {
    SCOPED_TRACE(size_info ? "real dump from track 2" : "real dump from track 2, no size information");
    std::vector<uint8_t> moved = FromTrackTwo(Bytes(packs));
    std::vector<TCdTextBlock> blocks = Decode(size_info ? moved : WithoutSizeInfo(moved));
    ASSERT_EQ(blocks.size(), 1u);
    ExpectRecordedNames(blocks[0], recorded, 1);
  }

  CdTextBlockNames names;
  // "Album\0Two\0Th" and "Band\0Solo\0Ba" fill the first packs: only the
  // size information or the next pack's track byte can number "Two" and "Solo".
  names.titles = {"Album", "", "Two", "Three", "Four"};
  names.performers = {"Band", "", "Solo", "Band", "Band"};
  const std::vector<uint8_t> built = BuildCdTextPacks({names}, 2);
  for (bool size_info : {true, false}) {
    SCOPED_TRACE(size_info ? "short titles from track 2" : "short titles from track 2, no size information");
    std::vector<TCdTextBlock> blocks = Decode(size_info ? built : WithoutSizeInfo(built));
    ASSERT_EQ(blocks.size(), 1u);
    for (unsigned t = 0; t < names.titles.size(); ++t) {
      EXPECT_EQ(blocks[0].Of(TCdTextField::Title, t), names.titles[t]) << "track " << t;
      EXPECT_EQ(blocks[0].Of(TCdTextField::Performer, t), names.performers[t]) << "track " << t;
    }
    TDiscNames disc_names = CdTextNames(blocks[0], 2, 4, Bracketed);
    EXPECT_EQ(disc_names.TrackTitles[2], "[0]Two");
    EXPECT_EQ(disc_names.TrackArtists[2], "[0]Solo");
    EXPECT_EQ(disc_names.TrackTitles[4], "[0]Four");
  }
}

TEST(CdText, CrcOfDocumentedPacks) {
  if (SharedDataDir().empty()) GTEST_SKIP() << "no shared data";
  std::string json;
  ASSERT_TRUE(ReadSharedFile("cdtext/sony-libburn-example-packs.json", json));
  nlohmann::json examples = nlohmann::json::parse(json);
  unsigned checked = 0;
  for (const char* group : {"toc_0x88_example", "toc2_0x89_example", "size_info_0x8f_example"}) {
    for (const nlohmann::json& entry : examples[group]["packs_hex"]) {
      std::string hex = entry["hex"].get<std::string>();
      std::vector<uint8_t> pack;
      // Each byte is two hex digits and a separator, hence the step of 3. An 18-byte pack is 53
      // characters long, and its last byte is read at i = 51.
      for (size_t i = 0; i + 1 < hex.size(); i += 3) pack.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
      ASSERT_EQ(pack.size(), kCdTextPackBytes) << hex;
      // The CRC is stored high byte first in the last two bytes of the pack.
      EXPECT_EQ(CdTextPackCrc(pack.data()), pack[16] << 8 | pack[17]) << hex;
      ++checked;
    }
  }
  // A group missing from the JSON would simply iterate as empty, so without this count the test
  // could pass having checked nothing.
  EXPECT_EQ(checked, 10u);
}

// A pack whose CRC fails is dropped, and with it every text it held a part
// of; the texts around it stay, found again from the next pack's track number
// and character position.
TEST(CdText, PackFailingItsCrcCostsOnlyItsTexts) {
  if (SharedDataDir().empty()) GTEST_SKIP() << "no shared data";
  std::string packs;
  ASSERT_TRUE(ReadSharedFile("cdtext/libburn-doc-nightcats-cue.cdt", packs));
  // Each title ends in a zero byte and the next follows at once, so one pack can hold parts of two
  // titles. Losing pack 1 takes the final "s" of the disc's title and the start of track 1's, so
  // both are dropped; pack 4 holds only the end of track 3's title.
  struct Case {
    size_t pack;  // title packs: "Joyful Night" | "s\0Song of Jo" | "y\0Humpty Dum" | "pty\0Mee Owww" | "w\0..."
    std::vector<std::string> titles;
  } cases[] = {
      {0, {"", "Song of Joy", "Humpty Dumpty", "Mee Owwww"}},
      {1, {"", "", "Humpty Dumpty", "Mee Owwww"}},
      {2, {"Joyful Nights", "", "", "Mee Owwww"}},
      {4, {"Joyful Nights", "Song of Joy", "Humpty Dumpty", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("damaged pack " + std::to_string(c.pack));
    std::vector<uint8_t> bytes = Bytes(packs);
    // Byte 6 is the third text character, after the 4 header bytes. Flipping one bit without
    // renewing the CRC makes the pack fail its check; in pack 0 the "y" of "Joyful" becomes "Y".
    bytes[c.pack * kCdTextPackBytes + 6] ^= 0x20;
    std::vector<TCdTextBlock> blocks = Decode(bytes);
    ASSERT_EQ(blocks.size(), 1u);
    for (unsigned t = 0; t < c.titles.size(); ++t) EXPECT_EQ(blocks[0].Of(TCdTextField::Title, t), c.titles[t]);
    // Performers travel in packs of their own type, so damage to a title pack leaves them alone.
    EXPECT_EQ(blocks[0].Of(TCdTextField::Performer, 1), "Felix and The Purrs");
  }
  // A damaged size information leaves the character code to the default.
  std::vector<uint8_t> bytes = Bytes(packs);
  bytes[19 * kCdTextPackBytes + 5] ^= 0x01;
  std::vector<TCdTextBlock> blocks = Decode(bytes);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_FALSE(blocks[0].HasSizeInfo);
  EXPECT_EQ(blocks[0].CharacterCode, kCdTextLatin1);
}

TEST(CdText, TabRepeatsThePreviousTrack) {
  CdTextBlockNames names;
  names.titles = {"Album", "One", "Two", "\t"};
  names.performers = {"\t", "Band", "\t", "\t"};
  std::vector<TCdTextBlock> blocks = Decode(BuildCdTextPacks({names}));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].Of(TCdTextField::Title, 3), "Two");
  EXPECT_EQ(blocks[0].Of(TCdTextField::Performer, 0), "");  // nothing before the disc's entry
  EXPECT_EQ(blocks[0].Of(TCdTextField::Performer, 2), "Band");
  // Track 3 repeats track 2, which is itself a TAB, so the repeat must take the resolved text and
  // not the TAB.
  EXPECT_EQ(blocks[0].Of(TCdTextField::Performer, 3), "Band");
}

// Double-byte blocks end texts at a NUL pair on a character boundary, so a
// character whose second byte is 0 does not end the text, and two TABs repeat.
TEST(CdText, DoubleByteBlock) {
  CdTextBlockNames names;
  names.character_code = kCdTextMsJis;
  names.language = 0x69;
  // The explicit length keeps the zero byte inside the string. A decoder looking for a single NUL
  // would cut this title after 5 bytes.
  const std::string kana("\x83\x41\x83\x43\x82\x00\x83\x45", 8);  // the third pair has a 0 second byte
  names.titles = {"\x93\xfa\x96\x7b", kana, "\t\t"};
  std::vector<TCdTextBlock> blocks = Decode(BuildCdTextPacks({names}));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_TRUE(blocks[0].DoubleByte());
  EXPECT_EQ(blocks[0].Language, 0x69);
  EXPECT_EQ(blocks[0].Of(TCdTextField::Title, 0), "\x93\xfa\x96\x7b");
  EXPECT_EQ(blocks[0].Of(TCdTextField::Title, 1), kana);
  EXPECT_EQ(blocks[0].Of(TCdTextField::Title, 2), kana);
}

TEST(CdText, ChoosesTheBlockOfTheLanguage) {
  CdTextBlockNames english, german;
  english.titles = {"Nights"};
  // CD-Text numbers languages in its own way: German is 0x08 here but primary language 0x07 in the
  // lookup below, so the code has to be mapped before blocks are compared.
  german.language = 0x08;
  // The literal is split because "c" is a hex digit and would otherwise be read as part of the
  // escape.
  german.titles = {"N\xe4" "chte"};
  std::vector<TCdTextBlock> blocks = Decode(BuildCdTextPacks({english, german}));
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(ChooseCdTextBlock(blocks, CdTextLanguageOfPrimaryLanguage(0x07))->Number, 1);  // German
  EXPECT_EQ(ChooseCdTextBlock(blocks, CdTextLanguageOfPrimaryLanguage(0x0C))->Number, 0);  // French: none
  EXPECT_EQ(ChooseCdTextBlock(blocks, 0)->Number, 0);
  // With no blocks the result is null, so callers must test it before use. With blocks but no
  // matching language, block 0 is the fallback.
  EXPECT_EQ(ChooseCdTextBlock({}, 0x09), nullptr);
}

TEST(CdText, NoPacks) {
  struct Case {
    const char* what;
    // Seventeen bytes are one short of a pack. Thirty-six bytes are two packs in size, but 0x41
    // lies outside the CD-Text pack types, which run from 0x80 to 0x8F.
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"header alone", {0, 2, 0, 0}},
      {"short of a pack", std::vector<uint8_t>(17, 0x80)},
      {"no pack type", std::vector<uint8_t>(36, 0x41)},
  };
  for (const Case& c : cases) EXPECT_TRUE(Decode(c.bytes).empty()) << c.what;
}

TEST(CdText, TextsStopAtTheirLimit) {
  CdTextBlockNames names;
  // At 12 text bytes a pack, this title fills 25 packs. What exceeds the limit is dropped, yet the
  // decoder must still follow the title to its end to find "b" as track 1.
  names.titles = {std::string(300, 'a'), "b"};
  std::vector<TCdTextBlock> blocks = Decode(BuildCdTextPacks({names}));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].Of(TCdTextField::Title, 0), std::string(kCdTextMaxFieldBytes, 'a'));
  EXPECT_EQ(blocks[0].Of(TCdTextField::Title, 1), "b");
}

// A compilation: tracks whose performer is not the disc's get their own artist.
TEST(CdText, NamesOfABlock) {
  CdTextBlockNames block_names;
  block_names.titles = {"Album", "One", "Two", "Three"};
  block_names.performers = {"Various", "Various", "Solo", ""};
  std::vector<TCdTextBlock> blocks = Decode(BuildCdTextPacks({block_names}));
  ASSERT_EQ(blocks.size(), 1u);
  TDiscNames names = CdTextNames(blocks[0], 1, 3, Bracketed);
  EXPECT_TRUE(names.Valid);
  EXPECT_EQ(names.Album, "[0]Album");
  EXPECT_EQ(names.Artist, "[0]Various");
  EXPECT_EQ(names.TrackTitles[2], "[0]Two");
  EXPECT_EQ(names.TrackArtists[1], "");
  EXPECT_EQ(names.TrackArtists[2], "[0]Solo");
  EXPECT_EQ(names.TrackArtists[3], "[0]");
  EXPECT_EQ(names.TrackTitles[4], "");
}

// Composer, else songwriter; ISRCs and the UPC/EAN as ASCII in any block.
TEST(CdText, ComposersAndCodes) {
  CdTextBlockNames block_names;
  block_names.character_code = kCdTextMsJis;
  block_names.titles = {"\x83\x41", "\x83\x43", "\x83\x45"};
  block_names.songwriters = {"\x83\x41", "\x83\x43", ""};
  block_names.composers = {"", "", "\x83\x45"};
  block_names.codes = {"4942463511227", "JPXX00100001", "JPXX0010000\x83"};
  std::vector<TCdTextBlock> blocks = Decode(BuildCdTextPacks({block_names}));
  ASSERT_EQ(blocks.size(), 1u);
  TDiscNames names = CdTextNames(blocks[0], 1, 2, Bracketed);
  EXPECT_EQ(names.TrackComposers[0], "[128]\x83\x41");
  EXPECT_EQ(names.TrackComposers[1], "[128]\x83\x43") << "the songwriter";
  EXPECT_EQ(names.TrackComposers[2], "[128]\x83\x45") << "the composer";
  EXPECT_EQ(names.Catalogue, "4942463511227");
  EXPECT_EQ(names.TrackIsrcs[1], "JPXX00100001");
  EXPECT_EQ(names.TrackIsrcs[2], "JPXX0010000?");
}

TEST(CdText, Utf8ByCharacterCode) {
  auto ms_jis = [](const std::string& text) { return "jis(" + std::to_string(text.size()) + ")\xFF"; };
  EXPECT_EQ(CdTextUtf8("Caf\xE9", kCdTextLatin1, ms_jis), "Caf\xC3\xA9");
  EXPECT_EQ(CdTextUtf8("Caf\xE9", kCdTextAscii, ms_jis), "Caf?");
  EXPECT_EQ(CdTextUtf8("Caf\xE9", 0x05, ms_jis), "Caf?") << "a code not known here";
  EXPECT_EQ(CdTextUtf8("\x83\x41", kCdTextMsJis, ms_jis), "jis(2)\xEF\xBF\xBD") << "mended if need be";
}

// CD-Text that gives no track of the TOC a title names no disc: every track
// would read "Performer - ", so the next source is asked.
TEST(CdText, NoNamesWithoutATrackTitle) {
  struct Case {
    const char* what;
    std::vector<std::string> titles, performers;
  } cases[] = {
      {"no texts", {}, {}},
      {"only performers", {}, {"Band", "Band", "Band"}},
      {"only the disc's title", {"Album"}, {"Band"}},
      {"a title of a track past the TOC's", {"Album", "", "", "", "Four"}, {}},
  };
  for (const Case& c : cases) {
    CdTextBlockNames block_names;
    block_names.titles = c.titles;
    block_names.performers = c.performers;
    std::vector<TCdTextBlock> blocks = Decode(BuildCdTextPacks({block_names}));
    TCdTextBlock none;
    EXPECT_FALSE(CdTextNames(blocks.empty() ? none : blocks[0], 1, 3, Bracketed).Valid) << c.what;
  }
}

// A disc's text is anyone's bytes: a CR or LF in a name would split its
// cdplayer.ini line into keys of the disc's section (or a section of its
// own), so control characters never reach the names, whatever the converter
// gives back.
TEST(CdText, NamesHoldNoControlCharacters) {
  CdTextBlockNames block_names;
  block_names.titles = {"Al\tbum", "One\r\n[0]\r\nNumTracks=1", std::string("T\x7Fwo\x1B", 5)};
  block_names.performers = {"Band\n", "Guest\r"};
  std::vector<TCdTextBlock> blocks = Decode(BuildCdTextPacks({block_names}));
  ASSERT_EQ(blocks.size(), 1u);
  auto with_nul = [](const std::string& text, uint8_t) { return text + std::string(1, '\0'); };
  TDiscNames names = CdTextNames(blocks[0], 1, 2, with_nul);
  EXPECT_EQ(names.Album, "Album");
  EXPECT_EQ(names.Artist, "Band");
  EXPECT_EQ(names.TrackTitles[1], "One[0]NumTracks=1");
  EXPECT_EQ(names.TrackTitles[2], "Two");
  EXPECT_EQ(names.TrackArtists[1], "Guest");
}

}  // namespace
