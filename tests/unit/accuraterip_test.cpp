/*
 * Follows a rip from the disc's table of contents to the verdict shown for a track. Ids computed
 * from the track starts name the database record, checksums are summed over the audio, and a
 * parsed answer is compared with those sums. The offset search uses the same kind of answer the
 * other way round, sliding over a probe of drive audio until the sum of sector 450 fits. Most
 * tests work on local values; the last one uses rip records held outside the test, so it clears
 * them first and last and depends on the order of its calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/common.h"
#include "disc/accuraterip_checksum.h"
#include "metadata/accuraterip/accuraterip_ids.h"
#include "metadata/accuraterip/dbar_answer.h"
#include "metadata/accuraterip/offset_search.h"
#include "metadata/accuraterip/rip_verdicts.h"
#include "toc_fixture.h"

namespace {

// Ladyhawke (an enhanced CD): twelve audio tracks, a data track, the lead-out; LBAs.
const std::vector<uint32_t> kLadyhawkeAudio = {0,      15537,  31691,  50866,  66466,  81202,
                                                99409,  115920, 133093, 149847, 161560, 177682};
constexpr uint32_t kLadyhawkeData = 207106;
constexpr uint32_t kLadyhawkeLeadout = 210385;

// TocFromFrames takes positions that include the 150 frames before LBA 0, hence the addition to
// each start and to the lead-out. The final list names the tracks that hold data, here track 13.
TDiscTOC LadyhawkeToc() {
  std::vector<uint32_t> frames;
  for (uint32_t lba : kLadyhawkeAudio) frames.push_back(lba + 150);
  frames.push_back(kLadyhawkeData + 150);
  return TocFromFrames(frames, kLadyhawkeLeadout + 150, {13});
}

// Writes each word low byte first by shifting, so the result doesn't depend on the host's byte
// order: 0x11223344 becomes 44 33 22 11.
std::vector<uint8_t> BytesOfWords(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> bytes(words.size() * 4);
  for (size_t i = 0; i < words.size(); ++i)
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(words[i] >> (8 * b));
  return bytes;
}

TEST(AccurateRipIds, PublishedLadyhawkeVectors) {
  TAccurateRipIds ids;
  ASSERT_TRUE(AccurateRipIdsOf(LadyhawkeToc(), ids));
  EXPECT_EQ(ids.AudioTracks, 12u);
  // The twelve audio starts sum to 1083273; with the lead-out 210385 that is 1293658, or 0x13bd5a.
  // The data track's start isn't part of the sum.
  EXPECT_EQ(Hex8(ids.Id1), "0013bd5a");
  EXPECT_EQ(Hex8(ids.Id2), "00b8d489");
  // Unlike the audio track count, this id counts the data track too: its low byte 0d is 13. The
  // middle 0af5 is 2805, the seconds from the first track to the lead-out.
  EXPECT_EQ(Hex8(ids.CddbId), "c60af50d");
  // The three directories are the last three digits of id 1, last digit first: 0013bd5a gives a,
  // 5, d. The file name then holds the audio track count in three digits and the three ids.
  EXPECT_EQ(AccurateRipRecordPath(ids), "a/5/d/dBAR-012-0013bd5a-00b8d489-c60af50d.bin");
}

TEST(AccurateRipIds, PlainDiscAndRefusals) {
  // Tracks at LBA 0, 1000, 2500, lead-out 4000: id 1 = 0 + 1000 + 2500 + 4000;
  // id 2 = 1 x 1 + 1000 x 2 + 2500 x 3 + 4000 x 4.
  TAccurateRipIds ids;
  ASSERT_TRUE(AccurateRipIdsOf(TocFromFrames({150, 1150, 2650}, 4150), ids));
  EXPECT_EQ(ids.AudioTracks, 3u);
  EXPECT_EQ(ids.Id1, 7500u);
  // The first track's LBA 0 enters as 1, or it would add nothing. The lead-out takes the weight
  // after the last track's, here 4.
  EXPECT_EQ(ids.Id2, 1u + 2000 + 7500 + 16000);
  // 7500 is 0x1d4c, hence c/4/d. The comparison stops before the ids.
  EXPECT_EQ(AccurateRipRecordPath(ids).substr(0, 15), "c/4/d/dBAR-003-");
  EXPECT_FALSE(AccurateRipIdsOf(TocFromFrames({150}, 4150, {1}), ids)) << "no audio track";
  TDiscTOC unusable = TocFromFrames({150}, 4150);
  // A CD has at most 99 tracks, so this table must be refused rather than summed.
  unusable.LastTrack = 120;
  EXPECT_FALSE(AccurateRipIdsOf(unusable, ids));
}

TEST(AccurateRipChecksum, HandMadeSamples) {
  struct Case {
    const char* what;
    std::vector<uint32_t> words;
    bool first, last;
    uint32_t v1, v2;
  };
  // Each list is two frames longer than what is skipped, so exactly two ones are counted and the
  // sum shows their weights. Weights go by position in the track, not by frames counted: after the
  // first track's skip they are 2940 and 2941, not 1 and 2.
  std::vector<uint32_t> ones_first(kAccurateRipFirstTrackSkip + 2, 1);
  std::vector<uint32_t> ones_last(kAccurateRipLastTrackSkip + 2, 1);
  std::vector<uint32_t> ones_both(kAccurateRipFirstTrackSkip + kAccurateRipLastTrackSkip + 2, 1);
  const Case cases[] = {
      {"weights 1, 2, 3", {1, 2, 3}, false, false, 14, 14},
      {"v2 adds the product's high half", {0, 0xFFFFFFFF}, false, false, 0xFFFFFFFE, 0xFFFFFFFF},
      {"first track counts from frame 2940", ones_first, true, false, 2940 + 2941, 2940 + 2941},
      {"last track stops 2940 frames early", ones_last, false, true, 1 + 2, 1 + 2},
      {"only track: both", ones_both, true, true, 2940 + 2941, 2940 + 2941},
      {"too short to count", {5, 6}, false, true, 0, 0},
  };
  // In the second case 2 x 0xFFFFFFFF is 0x1FFFFFFFE: v1 keeps the low half 0xFFFFFFFE, and v2
  // adds the high half 1 to reach 0xFFFFFFFF.
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = BytesOfWords(c.words);
    TAccurateRipSums sums = AccurateRipSumsOf(bytes.data(), bytes.size(), c.first, c.last);
    EXPECT_EQ(sums.V1, c.v1) << c.what;
    EXPECT_EQ(sums.V2, c.v2) << c.what;
  }
}

TEST(AccurateRipChecksum, PiecesOfAnySizeGiveTheWholeTracksSums) {
  // 460 sectors of a pattern with large words, so products overflow.
  std::vector<uint32_t> words(460 * 588);
  for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint32_t>(i * 2654435761u);
  std::vector<uint8_t> bytes = BytesOfWords(words);
  TAccurateRipSums whole = AccurateRipSumsOf(bytes.data(), bytes.size(), true, true);
  // The frame-450 checksum by its definition.
  uint32_t frame450 = 0;
  // Weights start again at 1 within sector 450, and no end-of-disc skip applies. The 460 sectors
  // of the pattern are enough to contain this sector.
  for (uint32_t i = 0; i < 588; ++i) frame450 += (i + 1) * words[450 * 588 + i];
  EXPECT_EQ(whole.Frame450, frame450);
  // v1 and v2 by their definition, one frame at a time.
  uint32_t v1 = 0, v2 = 0;
  for (uint32_t position = kAccurateRipFirstTrackSkip + 1; position <= words.size() - kAccurateRipLastTrackSkip;
       ++position) {
    // The product is widened to 64 bits before multiplying; in 32 bits the high half that v2 needs
    // would be lost.
    const uint64_t product = static_cast<uint64_t>(words[position - 1]) * position;
    v1 += static_cast<uint32_t>(product);
    v2 += static_cast<uint32_t>(product) + static_cast<uint32_t>(product >> 32);
  }
  EXPECT_EQ(whole.V1, v1);
  EXPECT_EQ(whole.V2, v2);

  TAccurateRipChecksum checksum;
  // The length is given in frames, not bytes, and has to be known beforehand, because the last
  // track's skip is counted back from the end.
  checksum.Start(static_cast<uint32_t>(words.size()), true, true);
  size_t at = 0;
  // Pieces that split frames, as a byte stream may.
  for (size_t piece = 1; at < bytes.size(); piece = piece * 3 + 1) {
    // Pieces grow as 1, 4, 13, 40 bytes, so the first ones end at bytes 1, 5 and 18, each inside a
    // four-byte frame. The last piece is cut to what remains.
    size_t n = std::min(piece, bytes.size() - at);
    checksum.Add(bytes.data() + at, n);
    at += n;
  }
  EXPECT_TRUE(checksum.Complete());
  checksum.Add(bytes.data(), 64);  // past the end: not counted
  EXPECT_EQ(checksum.Sums().V1, whole.V1);
  EXPECT_EQ(checksum.Sums().V2, whole.V2);
  EXPECT_EQ(checksum.Sums().Frame450, whole.Frame450);
}

// Twenty sectors of a fixed pattern as the first, a middle, the last and the
// only track of a disc: v1 and v2 as an independent implementation of the
// published algorithm (a Debian-packaged ripper's) computes them, which fixes
// the skips at the disc's ends.
TEST(AccurateRipChecksum, AgreesWithAnIndependentImplementation) {
  // Twenty sectors are 11760 frames, more than both skips together, so even the only track has
  // frames left to count.
  std::vector<uint32_t> words(20 * 588);
  for (uint32_t i = 0; i < words.size(); ++i) words[i] = (i * 2654435761u) ^ (i >> 3);
  const std::vector<uint8_t> bytes = BytesOfWords(words);
  struct Case {
    const char* place;
    bool first, last;
    uint32_t v1, v2;
  };
  const Case cases[] = {
      {"first of 3", true, false, 0x6b950fb6, 0x6d839fe5},
      {"second of 3", false, false, 0xe5173454, 0xe726b8fa},
      {"last of 3", false, true, 0xcb605878, 0xcc892276},
      {"only track", true, true, 0x51de33da, 0x52e60961},
  };
  for (const Case& c : cases) {
    const TAccurateRipSums sums = AccurateRipSumsOf(bytes.data(), bytes.size(), c.first, c.last);
    EXPECT_EQ(sums.V1, c.v1) << c.place;
    EXPECT_EQ(sums.V2, c.v2) << c.place;
  }
}

TAccurateRipIds SmallIds() {
  TAccurateRipIds ids;
  ids.AudioTracks = 2;
  ids.Id1 = 0x11111111;
  ids.Id2 = 0x22222222;
  ids.CddbId = 0x33333333;
  return ids;
}

TEST(DbarAnswer, GoodMultiPressingAnswerReadsBack) {
  const TAccurateRipIds ids = SmallIds();
  // The nesting is pressing, then track, then confidence, checksum and sector 450 sum. Distinct
  // values throughout let the reads below notice a swapped field, track or pressing.
  std::vector<TAccurateRipPressing> written = {{{{5, 0xAAAA0001, 0xF0}, {7, 0xAAAA0002, 0xF1}}},
                                               {{{2, 0xBBBB0001, 0xF2}, {0, 0xBBBB0002, 0xF3}}}};
  std::vector<uint8_t> bytes = DbarAnswerBytes(ids, written);
  // Each pressing takes a 13-byte header, one count byte and three four-byte ids, plus 9 bytes per
  // track: one of confidence and two four-byte sums. Two pressings of two tracks make 62 bytes.
  ASSERT_EQ(bytes.size(), 2u * (13 + 2 * 9));
  std::vector<TAccurateRipPressing> read;
  std::string error;
  ASSERT_TRUE(ParseDbarAnswer(bytes.data(), bytes.size(), ids, read, error)) << error;
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].Tracks[0].Confidence, 2);
  EXPECT_EQ(read[1].Tracks[0].Checksum, 0xBBBB0001u);
  EXPECT_EQ(read[0].Tracks[1].Frame450, 0xF1u);
}

TEST(DbarAnswer, DamagedAnswersAreErrors) {
  const TAccurateRipIds ids = SmallIds();
  const std::vector<uint8_t> good = DbarAnswerBytes(ids, {{{{5, 1, 2}, {7, 3, 4}}}});
  TAccurateRipIds three = ids;
  three.AudioTracks = 3;
  std::vector<uint8_t> other_disc = good;
  // Changes a byte just after the track count, so the count still fits and only the ids can give
  // the answer away.
  other_disc[1] ^= 1;
  std::vector<uint8_t> trailing = good;
  // The added 2 equals the expected track count, so it looks like the beginning of another
  // pressing whose remaining bytes are absent.
  trailing.push_back(2);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    TAccurateRipIds ids;
  };
  const Case cases[] = {
      {"empty", {}, ids},
      {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 10), ids},
      {"cut in a track", std::vector<uint8_t>(good.begin(), good.end() - 1), ids},
      {"a start of a second block", trailing, ids},
      {"wrong track count", good, three},
      {"another disc's ids", other_disc, ids},
  };
  for (const Case& c : cases) {
    // Starts with one pressing in the list, so the check for emptiness shows that a failed parse
    // also discards what the caller had there.
    std::vector<TAccurateRipPressing> read = {TAccurateRipPressing{}};
    std::string error;
    EXPECT_FALSE(ParseDbarAnswer(c.bytes.data(), c.bytes.size(), c.ids, read, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_TRUE(read.empty()) << c.what;
  }
}

TEST(DbarAnswer, Verdicts) {
  TAccurateRipSums sums;
  sums.V1 = 0x1000;
  sums.V2 = 0x2000;
  const std::vector<TAccurateRipPressing> pressings = {{{{4, 0x1000, 0}}}, {{{3, 0x2000, 0}}}, {{{6, 0x3000, 0}}}};
  // Both sums find a pressing here, v1 with confidence 4 and v2 with 3. The v2 match wins despite
  // its lower confidence.
  TAccurateRipVerdict v2 = JudgeTrack(pressings, 0, sums);
  EXPECT_EQ(VerdictText(v2), "accurate (confidence 3, v2)");
  TAccurateRipVerdict v1 = JudgeTrack({pressings[0], pressings[2]}, 0, sums);
  EXPECT_EQ(VerdictText(v1), "accurate (confidence 4, v1)");
  TAccurateRipVerdict wrong = JudgeTrack({pressings[2]}, 0, sums);
  EXPECT_EQ(VerdictText(wrong), "not accurate (6 rips of this pressing differ)");
  EXPECT_EQ(VerdictText(JudgeTrack({{{{1, 9, 0}}}}, 0, sums)), "not accurate (1 rip of this pressing differs)");
  EXPECT_EQ(VerdictText(JudgeTrack({}, 0, sums)), "not in the database");
  EXPECT_EQ(VerdictText(JudgeTrack(pressings, 1, sums)), "not in the database") << "past the tracks";
}

// Drive audio around a track's sector 450 (no correction) whose true track
// starts offset frames later, with the pressing that knows the true track.
struct Probed {
  TOffsetProbe probe;
  TAccurateRipEntry entry;
};

// Builds a probe and the entry that fits it at one known offset, which must lie within -range to
// range. Different seeds give two tracks different audio, so their agreement on an offset means
// something.
Probed ProbeOf(unsigned track, int32_t offset, int32_t range, uint32_t seed) {
  // Drive frame j of the probe is track frame 450 x 588 - range + j.
  Probed p;
  p.probe.TrackIndex = track;
  p.probe.Words.resize(OffsetProbeFrames(range));
  for (size_t j = 0; j < p.probe.Words.size(); ++j)
    p.probe.Words[j] = static_cast<uint32_t>((j + seed) * 2246822519u) ^ seed;
  uint32_t sum = 0;
  // Offset 0 sits at index range, so the true sector starts at range + offset. At offset = range
  // the last word read is 2 x range + 587, which the probe must hold.
  for (uint32_t i = 0; i < 588; ++i) sum += (i + 1) * p.probe.Words[range + offset + i];
  // The whole-track checksum is an arbitrary value unrelated to the words; only the third field
  // ties the entry to the probe.
  p.entry = {3, 0x12345678, sum};
  return p;
}

TEST(OffsetSearch, FindsTheOffsetTwoTracksConfirm) {
  constexpr int32_t kRange = 3000;
  for (int32_t offset : {-2999, -472, 0, 6, 667, 3000}) {
    Probed a = ProbeOf(0, offset, kRange, 11), b = ProbeOf(2, offset, kRange, 77);
    // Entries are found by track index. The probes are of tracks 0 and 2, so an empty entry keeps
    // the place of track 1.
    TAccurateRipPressing pressing{{a.entry, {}, b.entry}};
    EXPECT_EQ(MatchingOffsets(a.probe, kRange, {pressing}), std::vector<int32_t>{offset});
    TOffsetFound found = FindReadOffset({a.probe, b.probe}, kRange, {pressing});
    ASSERT_TRUE(found.Found) << offset;
    EXPECT_EQ(found.Offset, offset);
    EXPECT_EQ(found.Tracks, (std::vector<unsigned>{0, 2}));
  }
}

TEST(OffsetSearch, OneTrackOrSilenceOrAShortProbeFindsNothing) {
  constexpr int32_t kRange = 100;
  Probed a = ProbeOf(0, 40, kRange, 5), b = ProbeOf(1, -40, kRange, 9);
  TAccurateRipPressing pressing{{a.entry, b.entry}};
  EXPECT_FALSE(FindReadOffset({a.probe}, kRange, {pressing}).Found) << "one track only";
  EXPECT_FALSE(FindReadOffset({a.probe, b.probe}, kRange, {pressing}).Found) << "the tracks disagree";
  // Silence sums to 0 at every offset and the entry's sum is 0 as well, so a bare comparison would
  // accept them all.
  TOffsetProbe silence{0, std::vector<uint32_t>(OffsetProbeFrames(kRange), 0)};
  EXPECT_TRUE(MatchingOffsets(silence, kRange, {{{{3, 0, 0}}}}).empty());
  TOffsetProbe short_probe = a.probe;
  // The fitting sector ends at index 100 + 40 + 587 = 727, before the word removed here. The probe
  // is refused for its length, not for lacking the match.
  short_probe.Words.pop_back();
  EXPECT_TRUE(MatchingOffsets(short_probe, kRange, {pressing}).empty());
}

}  // namespace

namespace {

TEST(RipVerdicts, ATrackRippedWholeGetsItsDiscsVerdictOnceTheDatabaseAnswers) {
  ForgetRips();
  // A rip belongs to a drive and a disc serial together; changing either one below finds no
  // verdict.
  const TRipDisc disc{"D:", 0x1234};
  const TAccurateRipIds ids = SmallIds();
  TAccurateRipSums sums;
  sums.V1 = 0x10;
  sums.V2 = 0x20;
  EXPECT_EQ(RipVerdictText(disc, 1), "") << "nothing ripped";
  EXPECT_TRUE(RememberRip(disc, ids, 1, {0, true, false}, sums)) << "the first rip of a disc asks the database";
  EXPECT_EQ(RipVerdictText(disc, 1), "") << "not asked";
  // RememberRip only reports that the database should be asked. This call records that it was,
  // which turns the empty text into "being checked" and keeps the next rip from asking again.
  AccurateRipAsked(disc);
  EXPECT_FALSE(RememberRip(disc, ids, 2, {1, false, true}, sums)) << "asked once per disc";
  EXPECT_EQ(RipVerdictText(disc, 2), "being checked");
  // One answer serves both remembered tracks: track 1's 0x20 equals V2, while track 2's 0x99
  // equals neither sum.
  RecordAccurateRipAnswer(disc, TAccurateRipAnswer::Found, {{{{4, 0x20, 0}, {2, 0x99, 0}}}});
  EXPECT_EQ(RipVerdictText(disc, 1), "accurate (confidence 4, v2)");
  EXPECT_EQ(RipVerdictText(disc, 2), "not accurate (2 rips of this pressing differ)");
  EXPECT_EQ(RipVerdictText(disc, 3), "") << "not ripped";
  EXPECT_EQ(RipVerdictText({"D:", 0x9999}, 1), "") << "another disc";
  EXPECT_EQ(RipVerdictText({"E:", 0x1234}, 1), "") << "another drive";

  // Another disc in the drive starts afresh; a late answer for the old one is dropped.
  EXPECT_TRUE(RememberRip({"D:", 0x5678}, ids, 1, {0, true, false}, sums));
  RecordAccurateRipAnswer(disc, TAccurateRipAnswer::NotInDatabase, {});
  AccurateRipAsked({"D:", 0x5678});
  RecordAccurateRipAnswer({"D:", 0x5678}, TAccurateRipAnswer::NotInDatabase, {});
  EXPECT_EQ(RipVerdictText({"D:", 0x5678}, 1), "not in the database");
  // A later answer for the same disc replaces the earlier one, and a failed request reads
  // differently from a disc the database doesn't know.
  RecordAccurateRipAnswer({"D:", 0x5678}, TAccurateRipAnswer::NoAnswer, {});
  EXPECT_EQ(RipVerdictText({"D:", 0x5678}, 1), "not checked: no answer from the database");
  ForgetRips();
  EXPECT_EQ(RipVerdictText({"D:", 0x5678}, 1), "");
}

}  // namespace
