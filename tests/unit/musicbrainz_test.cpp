/*
 * Checks the way from a disc's table of contents to the names MusicBrainz gives it: the disc id,
 * the request for it, and the reading of the answer. A TOC is first turned into a TMusicBrainzToc,
 * from which both the id and the TOC text of a request are made. Answers are read in two ways, as
 * the names of one chosen release or as a ranked list of candidates, and both are fed recorded
 * service responses and small JSON texts built by the helpers here. Tests on recorded data skip
 * themselves when it is missing. The rest covers service addresses, redirects, the user agent and
 * the pause between requests.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/version.h"
#include "disc/musicbrainz_disc_id.h"
#include "metadata/lookup_limits.h"
#include "metadata/musicbrainz/musicbrainz_reply.h"
#include "metadata/musicbrainz/musicbrainz_request.h"
#include "shared_data.h"
#include "toc_fixture.h"

namespace {

using Json = nlohmann::json;

// A file that cannot be read gives a null value, for which empty() is true, so the caller skips
// instead of failing.
Json Vectors() {
  std::string text;
  if (!ReadSharedFile("musicbrainz/discid_vectors.json", text)) return Json();
  return Json::parse(text)["vectors"];
}

// A refused TOC gives a text that can match no published id, so the comparison fails with a
// readable message.
std::string IdOfToc(const TDiscTOC& toc) {
  TMusicBrainzToc mb;
  return MusicBrainzTocOf(toc, mb) ? MusicBrainzDiscId(mb) : "(no toc)";
}

TEST(MusicBrainzDiscId, PublishedIds) {
  Json vectors = Vectors();
  if (vectors.empty()) GTEST_SKIP() << "shared data missing";
  for (const Json& v : vectors) {
    std::vector<uint32_t> starts = v["track_offsets"].get<std::vector<uint32_t>>();
    std::string expected = v["musicbrainz_discid"];
    EXPECT_EQ(IdOfToc(TocFromFrames(starts, v["leadout_offset"])), expected) << v["name"];
    // Most vectors need not carry the flag; without it the disc counts as plain audio.
    if (v.value("enhanced_cd", false)) {
      // The drive reports the data track and the real lead-out; the id still
      // ends the audio 11400 frames before the data.
      uint32_t data_start = v["leadout_offset"].get<uint32_t>() + kDataSessionGapFrames;
      // The data track is added before its number is taken from starts.size(), since tracks count
      // from 1. The 20000 frames after its start must leave the id unchanged.
      starts.push_back(data_start);
      EXPECT_EQ(IdOfToc(TocFromFrames(starts, data_start + 20000, {unsigned(starts.size())})), expected)
          << v["name"];
    }
  }
}

// The text is hexadecimal: two digits each for the first and last track, then eight for the
// lead-out and for each of 99 tracks. Here 01, 02, 000174E6 (95462), 00000096 (150) and 00003C03
// (15363) make the first 28 characters, and the 97 tracks the disc lacks are zeros.
TEST(MusicBrainzDiscId, TextOfTheIdsDefinition) {
  TMusicBrainzToc mb;
  ASSERT_TRUE(MusicBrainzTocOf(TocFromFrames({150, 15363}, 95462), mb));
  std::string text = MusicBrainzIdText(mb);
  ASSERT_EQ(text.size(), 4u + 100 * 8);
  EXPECT_EQ(text.substr(0, 28), "0102000174E60000009600003C03");
  EXPECT_EQ(text.substr(28), std::string(97 * 8, '0'));
}

TEST(MusicBrainzDiscId, FirstTrackOtherThanOne) {
  // Entries start at the first track: tracks 2 and 3, lead-out after them.
  TDiscTOC toc = TocFromFrames({150, 15363}, 95462);
  // The helper's entries stay where they are and only their numbering changes. Offsets is indexed
  // by track number, so the first entry must land in Offsets[2] and Offsets[1] stay 0.
  toc.FirstTrack = 2;
  toc.LastTrack = 3;
  TMusicBrainzToc mb;
  ASSERT_TRUE(MusicBrainzTocOf(toc, mb));
  EXPECT_EQ(mb.FirstTrack, 2u);
  EXPECT_EQ(mb.LastTrack, 3u);
  EXPECT_EQ(mb.Offsets[1], 0u);
  EXPECT_EQ(mb.Offsets[2], 150u);
  EXPECT_EQ(mb.Offsets[3], 15363u);
  EXPECT_EQ(mb.LeadOut, 95462u);
}

TEST(MusicBrainzDiscId, TocsThatMakeNoDisc) {
  // The first and last track are set apart from the starts, so that a case can claim a range its
  // entries do not bear out.
  struct Case {
    const char* what;
    std::vector<uint32_t> starts;
    uint32_t leadout;
    uint8_t first, last;
    std::vector<unsigned> data;
  };
  // In the last case the audio would have to end 11400 frames before the data at 9000, which is
  // before the disc begins. In unsigned arithmetic that difference would wrap to a huge lead-out.
  const Case cases[] = {
      {"last below first", {150}, 5000, 2, 1, {}},
      {"first track 0", {150}, 5000, 0, 1, {}},
      {"last above 99", {150}, 5000, 1, 100, {}},
      {"starts not ascending", {150, 9000, 8000}, 20000, 1, 3, {}},
      {"start inside the lead-in", {100, 9000}, 20000, 1, 2, {}},
      {"lead-out before the last start", {150, 9000}, 8000, 1, 2, {}},
      {"data track too close to the audio", {150, 9000}, 30000, 1, 2, {2}},
  };
  for (const Case& c : cases) {
    TDiscTOC toc = TocFromFrames(c.starts, c.leadout, c.data);
    toc.FirstTrack = c.first;
    toc.LastTrack = c.last;
    TMusicBrainzToc mb;
    EXPECT_FALSE(MusicBrainzTocOf(toc, mb)) << c.what;
  }
  // A lone data track is the disc itself, not an enhanced CD's second session.
  TMusicBrainzToc mb;
  // With no audio before it there is no session gap to take off, so the lead-out stays at 5000.
  EXPECT_TRUE(MusicBrainzTocOf(TocFromFrames({150}, 5000, {1}), mb));
  EXPECT_EQ(mb.LeadOut, 5000u);
}

// Callers treat an empty text as missing data, so the result of the read is not passed on.
std::string Response(const std::string& name) {
  std::string text;
  ReadSharedFile("musicbrainz/responses/" + name, text);
  return text;
}

// The arguments after the id are the disc's first track and its number of tracks. One names object
// is filled again and again, which also shows that an answer replaces the earlier names: the
// stub's disc number is 0 although the answer before it gave 1.
TEST(MusicBrainzAnswer, ServiceResponses) {
  std::string medium2 = Response(
      "discid_VnL0A7ksXznBxvZ94H3Z61EZY3k-__inc-artist-credits+recordings__match-on-medium-2-of-2__assembled.json");
  if (medium2.empty()) GTEST_SKIP() << "shared data missing";
  TDiscNames names;
  ASSERT_TRUE(NamesFromMusicBrainzAnswer(medium2, "VnL0A7ksXznBxvZ94H3Z61EZY3k-", 1, 9, names));
  EXPECT_TRUE(names.Valid);
  EXPECT_EQ(names.Artist, "Distance");
  EXPECT_EQ(names.Album, "Repercussions");
  // The release has two media and the id is listed on the second, so the titles must come from
  // there.
  EXPECT_EQ(names.TrackTitles[1], "V");  // medium 1 starts with "Magnesium"
  EXPECT_EQ(names.TrackTitles[2], "Headstrung");
  EXPECT_FALSE(names.TrackTitles[9].empty());
  EXPECT_TRUE(names.TrackTitles[10].empty());
  // A track artist is left empty when it equals the release's artist, so a filled one marks a
  // guest or a compilation.
  EXPECT_EQ(names.TrackArtists[1], "") << "the release's own artist";
  EXPECT_EQ(names.Year, "2008");
  EXPECT_EQ(names.Catalogue, "600116822123");
  EXPECT_EQ(names.DiscNumber, 2u);
  EXPECT_EQ(names.DiscCount, 2u);

  // Two releases hold the disc with three tracks each: the first is taken.
  std::string japanese =
      Response("discid_W01Qvrvwkaz2Cm.IQm55_RHoRxs-__inc-artist-credits+recordings__japanese-2-releases__assembled.json");
  ASSERT_TRUE(NamesFromMusicBrainzAnswer(japanese, "W01Qvrvwkaz2Cm.IQm55_RHoRxs-", 1, 3, names));
  EXPECT_EQ(names.Artist, "7人祭");
  EXPECT_EQ(names.Album, "サマーれげぇ!レインボー");
  EXPECT_EQ(names.TrackTitles[2], "HELLO! また会おうね (7人祭 version)");
  EXPECT_EQ(names.DiscNumber, 1u);
  EXPECT_EQ(names.DiscCount, 1u);

  // The id in the request is not in the answer: nothing to name.
  TDiscNames untouched;
  // A marker value: a failed read must leave the caller's names as they were.
  untouched.Artist = "kept";
  EXPECT_FALSE(NamesFromMusicBrainzAnswer(medium2, "W01Qvrvwkaz2Cm.IQm55_RHoRxs-", 1, 9, untouched));
  EXPECT_EQ(untouched.Artist, "kept");
  // Without inc the answer lists no tracks; errors carry no names.
  EXPECT_FALSE(NamesFromMusicBrainzAnswer(
      Response("discid_IeldkVfIh1wep_M8CMuDvA0nQ7Q-__no-inc__server-test.json"), "IeldkVfIh1wep_M8CMuDvA0nQ7Q-", 1, 9,
      untouched));
  EXPECT_FALSE(NamesFromMusicBrainzAnswer(Response("error_404_not_found.json"), "x", 1, 9, untouched));

  std::string stub = Response("cdstub_i6hucXpnMSIhNF13L6M8Y2odGP4-__serializer-unit-test.json");
  ASSERT_TRUE(NamesFromMusicBrainzAnswer(stub, "i6hucXpnMSIhNF13L6M8Y2odGP4-", 1, 1, names));
  EXPECT_EQ(names.Artist, "Artist");
  EXPECT_EQ(names.Album, "Title");
  EXPECT_EQ(names.TrackTitles[1], "Ain't No Type System Gonna Hold Me Back");
  EXPECT_EQ(names.TrackArtists[1], "LambdaCat");
  EXPECT_EQ(names.Catalogue, "7181");
  // A stub does not say which disc of a set it is, and 0 stands for unknown.
  EXPECT_EQ(names.DiscNumber, 0u);
}

// A disc answer with one release per entry: {title, credit, {medium track titles}, disc on that medium}.
std::string DiscAnswer(const std::string& releases) {
  return R"({"id":"ID","releases":[)" + releases + "]}";
}
// The title is put in as it is, so it must need no JSON escaping. The credit and media are
// finished JSON arrays, brackets included.
std::string Release(const std::string& title, const std::string& credit, const std::string& media) {
  return R"({"title":")" + title + R"(","artist-credit":)" + credit + R"(,"media":)" + media + "}";
}
// No position or format is written. The disc number therefore reads as 0, and a search by TOC
// treats the medium as one of unknown format.
std::string Medium(const std::string& discs, const std::string& tracks) {
  return R"({"discs":)" + discs + R"(,"tracks":)" + tracks + "}";
}
const std::string kOneCredit = R"([{"name":"A","joinphrase":""}])";
const std::string kOurDisc = R"([{"id":"ID"}])";

// Holding the id comes first, the track count second. A release whose medium has exactly the
// disc's number of tracks beats an earlier one; when none has, as with 5 tracks in the first case,
// the earliest holder of the id is taken.
TEST(MusicBrainzAnswer, ChoosesReleaseAndMedium) {
  std::string two = R"([{"position":1,"title":"a1"},{"position":2,"title":"a2"}])";
  std::string three = R"([{"position":1,"title":"b1"},{"position":2,"title":"b2"},{"position":3,"title":"b3"}])";
  struct Case {
    const char* what;
    std::string answer;
    unsigned tracks;
    const char* album;
  };
  const Case cases[] = {
      {"first release holding the id", DiscAnswer(Release("R1", kOneCredit, "[" + Medium(kOurDisc, two) + "]") + "," +
                                                  Release("R2", kOneCredit, "[" + Medium(kOurDisc, two) + "]")),
       5, "R1"},
      {"a later exact track count wins",
       DiscAnswer(Release("R1", kOneCredit, "[" + Medium(kOurDisc, two) + "]") + "," +
                  Release("R2", kOneCredit, "[" + Medium(kOurDisc, three) + "]")),
       3, "R2"},
      {"releases without the id are passed over",
       DiscAnswer(Release("R1", kOneCredit, "[" + Medium("[]", three) + "]") + "," +
                  Release("R2", kOneCredit, "[" + Medium(kOurDisc, two) + "]")),
       3, "R2"},
  };
  for (const Case& c : cases) {
    TDiscNames names;
    ASSERT_TRUE(NamesFromMusicBrainzAnswer(c.answer, "ID", 1, c.tracks, names)) << c.what;
    EXPECT_EQ(names.Album, c.album) << c.what;
  }
}

// Positions on the medium count from 1 while names are kept by the disc's track numbers. The disc
// starts at track 2, so position 1 goes to TrackTitles[2] and position 3 to TrackTitles[4]. The
// medium listed first holds no disc and must be passed over.
TEST(MusicBrainzAnswer, CreditsTitlesAndOrder) {
  // The last artist has no joinphrase, which must read as an empty one.
  std::string credit = R"([{"name":"m-flo","joinphrase":" ♥ "},{"name":"BoA","joinphrase":" feat. "},{"name":"C"}])";
  // Listed out of order, one title only on its recording, one with a line end.
  // Track 3 has a credit of its own, track 1 the release's.
  std::string tracks = R"([{"position":3,"title":"third\nline","artist-credit":[{"name":"Guest"}]},
                           {"position":1,"title":"first","artist-credit":)" + credit + R"(},
                           {"position":2,"title":"","recording":{"title":"second"}}])";
  TDiscNames names;
  ASSERT_TRUE(NamesFromMusicBrainzAnswer(
      DiscAnswer(Release("Album", credit, "[" + Medium("[]", "[]") + "," + Medium(kOurDisc, tracks) + "]")), "ID", 2,
      3, names));
  EXPECT_EQ(names.Artist, "m-flo ♥ BoA feat. C");
  // The track's credit joins to the same text as the release's, so it is not repeated here.
  EXPECT_EQ(names.TrackArtists[2], "");
  EXPECT_EQ(names.TrackArtists[4], "Guest");
  EXPECT_EQ(names.Year, "");
  EXPECT_EQ(names.DiscNumber, 0u) << "a medium without a position";
  EXPECT_TRUE(names.TrackTitles[1].empty());  // the disc starts at track 2
  EXPECT_EQ(names.TrackTitles[2], "first");
  EXPECT_EQ(names.TrackTitles[3], "second");
  // The raw string keeps \n as a JSON escape. It becomes a real line end only when parsed, and is
  // then removed without a space in its place.
  EXPECT_EQ(names.TrackTitles[4], "thirdline") << "the one filter of every name";
}

// The shared answers' releases as the service lists them for a search by TOC.
std::string ReleaseList(const std::vector<std::string>& disc_answers) {
  Json list = {{"release-count", 0}, {"release-offset", 0}, {"releases", Json::array()}};
  for (const std::string& answer : disc_answers) {
    // The parsed answer needs a name of its own: looping over a member of a temporary would leave
    // the loop reading freed memory.
    Json disc = Json::parse(answer);
    for (const Json& release : disc["releases"]) list["releases"].push_back(release);
  }
  // Filled in last, when the number of collected releases is known.
  list["release-count"] = list["releases"].size();
  return list.dump();
}

// A TOC text whose tracks are the given lengths in milliseconds, plus extra_ms each.
std::string TocOfLengths(const std::vector<int64_t>& lengths_ms, int64_t extra_ms) {
  // The result reads first track, last track, lead-out, then the starts, each with a space before
  // it. A track of 308706 ms with 900 ms extra takes 309606 * 75 / 1000 = 23220 whole frames, so
  // the next one starts at 23370.
  std::string offsets;
  int64_t at = 150;
  for (int64_t length : lengths_ms) {
    offsets += " " + std::to_string(at);
    at += (length + extra_ms) * 75 / 1000;
  }
  return "1 " + std::to_string(lengths_ms.size()) + " " + std::to_string(at) + offsets;
}

TEST(MusicBrainzCandidates, SearchByTocRanksMediaByTrackLengths) {
  std::string repercussions = Response(
      "discid_VnL0A7ksXznBxvZ94H3Z61EZY3k-__inc-artist-credits+recordings__match-on-medium-2-of-2__assembled.json");
  std::string japanese =
      Response("discid_W01Qvrvwkaz2Cm.IQm55_RHoRxs-__inc-artist-credits+recordings__japanese-2-releases__assembled.json");
  if (repercussions.empty() || japanese.empty()) GTEST_SKIP() << "shared data missing";
  // Neither the made-up id below nor the order of this list can decide the ranking; the nine-track
  // cases must be settled by track count and lengths.
  const std::string list = ReleaseList({repercussions, japanese});
  // Track lengths of the release's two media in milliseconds. The cases shift them by up to 900 ms
  // a track, so the right medium has to win by being nearest and not by being equal.
  const std::vector<int64_t> medium1 = {308706, 340626, 326066, 340133, 353773, 296000, 329026, 295786, 276373};
  const std::vector<int64_t> medium2 = {355346, 209826, 291773, 350120, 317733, 325720, 334266, 305600, 286186};
  struct Case {
    const char* what;
    std::string toc;
    std::vector<std::string> labels;  // best first
    const char* first_title;
  };
  const Case cases[] = {
      {"near the first medium", TocOfLengths(medium1, 900),
       {"Repercussions - Distance, 2008, GB, medium 1 of 2", "Repercussions - Distance, 2008, GB, medium 2 of 2"},
       "Magnesium"},
      {"near the second medium", TocOfLengths(medium2, -400),
       {"Repercussions - Distance, 2008, GB, medium 2 of 2", "Repercussions - Distance, 2008, GB, medium 1 of 2"},
       "V"},
  };
  for (const Case& c : cases) {
    // The fields are the disc id, the TOC text, the first track and the number of tracks.
    TMusicBrainzDisc disc{"AAAAAAAAAAAAAAAAAAAAAAAAAAA-", c.toc, 1, 9};
    TReleaseCandidates candidates;
    ASSERT_TRUE(CandidatesFromMusicBrainzAnswer(list, disc, candidates)) << c.what;
    // Comparing the whole list of labels checks the order, the number of candidates and the
    // absence of the three-track releases at once.
    std::vector<std::string> labels;
    for (const TReleaseCandidate& candidate : candidates) labels.push_back(CandidateLabel(candidate));
    EXPECT_EQ(labels, c.labels) << c.what;
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates[0].Names.TrackTitles[1], c.first_title) << c.what;
    EXPECT_EQ(candidates[0].Names.Album, "Repercussions") << c.what;
    EXPECT_EQ(candidates[0].Names.Year, "2008") << c.what;
    EXPECT_EQ(candidates[0].Names.DiscCount, 2u) << c.what;
    EXPECT_TRUE(candidates[0].Names.Valid);
  }
  // Three tracks: only the two Japanese releases have as many, in the list's order.
  TMusicBrainzDisc three{"AAAAAAAAAAAAAAAAAAAAAAAAAAA-", "1 3 60295 150 22352 38335", 1, 3};
  TReleaseCandidates candidates;
  ASSERT_TRUE(CandidatesFromMusicBrainzAnswer(list, three, candidates));
  // The size is asserted, not merely expected, because the next lines index both entries.
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(CandidateLabel(candidates[0]), "サマーれげぇ!レインボー - 7人祭, 2001, JP, medium 1 of 1");
  EXPECT_EQ(candidates[1].Names.Album, "Summer Reggae! Rainbow");
  EXPECT_EQ(candidates[0].ReleaseId, "0385f276-5f4f-4c81-a7a4-6bd7b8d85a7e") << "its cover is found by it";
  EXPECT_EQ(candidates[1].ReleaseId, "b3b7e934-445b-4c68-a097-730c6a6d47e6");
  // The same list without a TOC in the request is read as a disc answer: no medium holds the id.
  EXPECT_TRUE(CandidatesFromMusicBrainzAnswer(list, {"AAAAAAAAAAAAAAAAAAAAAAAAAAA-", "", 1, 3}, candidates));
  // An answer that can be read but fits nothing is a success with an empty list. The two
  // candidates found before must be gone too.
  EXPECT_TRUE(candidates.empty());
}

TEST(MusicBrainzCandidates, WhichMediaOfAListCount) {
  // Each character of lengths is one track: '2' gives 20000 ms and '?' a null length. The format
  // is passed as JSON, with its own quotes, so that null can be given as well.
  auto medium = [](const char* format, const std::string& lengths) {
    std::string tracks;
    for (char length : lengths)
      tracks += std::string(tracks.empty() ? "" : ",") + R"({"title":"t","length":)" +
                (length == '?' ? std::string("null") : std::to_string((length - '0') * 10000)) + "}";
    return std::string(R"({"format":)") + format + R"(,"tracks":[)" + tracks + "]}";
  };
  // Joins pairs of a title and its one medium into an answer shaped like a search by TOC, with no
  // disc ids in it.
  auto list = [](const std::vector<std::pair<const char*, std::string>>& releases) {
    std::string text = R"({"release-count":1,"releases":[)";
    for (size_t i = 0; i < releases.size(); ++i)
      text += std::string(i ? "," : "") + R"({"title":")" + releases[i].first + R"(","media":[)" +
              releases[i].second + "]}";
    return text + "]}";
  };
  // The disc: two tracks of 20 and 30 seconds.
  const TMusicBrainzDisc disc{"ID", "1 2 3900 150 1650", 1, 2};
  // The disc's lengths come from its starts: (1650 - 150) / 75 = 20 seconds and (3900 - 1650) / 75
  // = 30 seconds, written "23" in the cases.
  struct Case {
    const char* what;
    std::string answer;
    std::vector<std::string> titles;
  };
  // A medium with a further track is dropped even though its first two lengths fit exactly. In the
  // last case the unknown length ranks behind the exact match but ahead of a track that is 20
  // seconds off.
  const Case cases[] = {
      {"a DVD and a vinyl of the same tracks are no CDs",
       list({{"dvd", medium("\"DVD-Video\"", "23")}, {"lp", medium("\"12\\\" Vinyl\"", "23")},
             {"cd", medium("\"Enhanced CD\"", "23")}, {"unknown", medium("null", "23")}}),
       {"cd", "unknown"}},
      {"another track count", list({{"three", medium("\"CD\"", "234")}, {"two", medium("\"CD\"", "23")}}), {"two"}},
      {"closest lengths first, an unknown length counts as far",
       list({{"far", medium("\"CD\"", "25")}, {"unknown", medium("\"CD\"", "2?")}, {"exact", medium("\"CD\"", "23")}}),
       {"exact", "unknown", "far"}},
  };
  for (const Case& c : cases) {
    TReleaseCandidates candidates;
    ASSERT_TRUE(CandidatesFromMusicBrainzAnswer(c.answer, disc, candidates)) << c.what;
    std::vector<std::string> titles;
    for (const TReleaseCandidate& candidate : candidates) titles.push_back(candidate.Names.Album);
    EXPECT_EQ(titles, c.titles) << c.what;
  }
}

// Unlike the choice of one release's names, which settles for the first, the candidates keep both
// releases that hold the id.
TEST(MusicBrainzCandidates, DiscAnswerListsEveryReleaseHoldingTheDisc) {
  std::string japanese =
      Response("discid_W01Qvrvwkaz2Cm.IQm55_RHoRxs-__inc-artist-credits+recordings__japanese-2-releases__assembled.json");
  if (japanese.empty()) GTEST_SKIP() << "shared data missing";
  TReleaseCandidates candidates;
  ASSERT_TRUE(CandidatesFromMusicBrainzAnswer(japanese, {"W01Qvrvwkaz2Cm.IQm55_RHoRxs-", "", 1, 3}, candidates));
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0].Names.Album, "サマーれげぇ!レインボー");
  EXPECT_EQ(candidates[1].Names.Album, "Summer Reggae! Rainbow");
  EXPECT_EQ(CandidateLabel(candidates[1]), "Summer Reggae! Rainbow - " + candidates[1].Names.Artist + ", 2001, JP, medium 1 of 1");
  // A CD stub is its one candidate, with nothing but its title and artist.
  ASSERT_TRUE(CandidatesFromMusicBrainzAnswer(Response("cdstub_i6hucXpnMSIhNF13L6M8Y2odGP4-__serializer-unit-test.json"),
                                              {"i6hucXpnMSIhNF13L6M8Y2odGP4-", "1 1 5000 150", 1, 1}, candidates));
  ASSERT_EQ(candidates.size(), 1u);
  // Year, country and medium are unknown for a stub, and the label leaves out those parts together
  // with their commas.
  EXPECT_EQ(CandidateLabel(candidates[0]), "Title - Artist");
  EXPECT_EQ(candidates[0].ReleaseId, "") << "a stub is no release and has no cover";
  // The service's TOC search without recordings (the server's own test) lists no tracks: nothing to name.
  ASSERT_TRUE(CandidatesFromMusicBrainzAnswer(
      Response("toc_fuzzy__aa11.sPglQ1x0cybDcDi0OsZw9Q-__inc-tags-genres__server-test.json"),
      {"aa11.sPglQ1x0cybDcDi0OsZw9Q-", "1 7 100000 150 10000 20000 30000 40000 50000 60000", 1, 7}, candidates));
  EXPECT_TRUE(candidates.empty());
}

// An answer as large as a lookup accepts, of one-track media that all hold
// the disc (or fit its TOC): at most the cap, and the best of them.
TEST(MusicBrainzCandidates, AnAnswerOfThousandsOfMediaGivesAtMostTheCap) {
  // Lasts 10 seconds and is a single track, so it misses the track count of the first disc below
  // and the length of the second.
  const std::string one_track = R"([{"position":1,"title":"t","length":10000}])";
  std::string releases;
  size_t count = 0;
  // A release takes about 150 bytes, so this makes more than six thousand of them.
  while (releases.size() < 1000 * 1000) {
    // The test sees the count before it is raised, so no comma precedes the first release, and the
    // names start at R1.
    if (count++) releases += ",";
    releases += Release("R" + std::to_string(count), kOneCredit, "[" + Medium(kOurDisc, one_track) + "]");
  }
  // The one medium of the disc's two tracks comes last, and still first.
  const std::string answer = DiscAnswer(releases + "," + Release("Exact", kOneCredit,
                                        "[" + Medium(kOurDisc, R"([{"title":"a"},{"title":"b"}])") + "]"));
  // The answer has to stay within the accepted size, and the releases far above the cap, or the
  // test would not show that the cap does the cutting.
  ASSERT_LE(answer.size(), kMaxReplyBytes);
  ASSERT_GT(count, 10 * kMaxMusicBrainzCandidates);
  TReleaseCandidates candidates;
  ASSERT_TRUE(CandidatesFromMusicBrainzAnswer(answer, {"ID", "", 1, 2}, candidates));
  ASSERT_EQ(candidates.size(), kMaxMusicBrainzCandidates);
  // The best medium is the last one listed, so the list must be ranked before it is cut. Cutting
  // at the cap while reading would lose it.
  EXPECT_EQ(candidates[0].Names.Album, "Exact");
  // Media that fit equally well keep the order of the answer.
  EXPECT_EQ(candidates[1].Names.Album, "R1");

  // A search by TOC keeps the closest: the one medium of the right length, listed last.
  std::string list = R"({"releases":[)" + releases + "," +
                     Release("Closest", kOneCredit, "[" + Medium("[]", R"([{"title":"c","length":20000}])") + "]") +
                     "]}";
  // The TOC gives one track of (1650 - 150) / 75 = 20 seconds. No medium in the list holds the id
  // OTHER, so only the lengths tell them apart, and the others are 10 seconds off.
  ASSERT_TRUE(CandidatesFromMusicBrainzAnswer(list, {"OTHER", "1 1 1650 150", 1, 1}, candidates));
  ASSERT_EQ(candidates.size(), kMaxMusicBrainzCandidates);
  EXPECT_EQ(candidates[0].Names.Album, "Closest");
}

TEST(MusicBrainzAnswer, HostileAnswers) {
  // Broken JSON, valid JSON of the wrong shape, ids that are no text, and arrays nested 100000
  // deep must all end in a plain false, without an exception or an exhausted stack.
  const std::string cases[] = {
      "", "{", "[]", "null", R"({"releases":{}})", R"({"releases":[1,"x",null]})",
      R"({"releases":[{"media":[{"discs":[{"id":5}],"tracks":[{"title":1}]}]}]})",
      R"({"releases":[{"media":[{"discs":"ID","tracks":[]}]}]})", std::string(100000, '['),
  };
  // Only the start of an answer is printed on failure, because the last one is 100000 characters
  // long.
  for (const std::string& answer : cases) {
    TDiscNames names;
    EXPECT_FALSE(NamesFromMusicBrainzAnswer(answer, "ID", 1, 1, names)) << answer.substr(0, 40);
  }
  // Wrong types inside a chosen release give empty names, not a failure.
  TDiscNames names;
  // The id matches, which is enough to choose the release; each field of a wrong type is then read
  // as empty by itself.
  ASSERT_TRUE(NamesFromMusicBrainzAnswer(
      R"({"releases":[{"title":7,"artist-credit":[{"name":[]}],"media":[{"discs":[{"id":"ID"}],"tracks":[{"position":"x","title":null}]}]}]})",
      "ID", 1, 1, names));
  EXPECT_EQ(names.Album, "");
  // A title far beyond the limit is cut between UTF-8 characters.
  std::string long_title;
  // Each "é" takes two bytes in UTF-8, so the title has 1200 bytes.
  for (int i = 0; i < 600; ++i) long_title += "é";
  ASSERT_TRUE(NamesFromMusicBrainzAnswer(DiscAnswer(Release(long_title, kOneCredit,
                                                            "[" + Medium(kOurDisc, R"([{"title":"t"}])") + "]")),
                                         "ID", 1, 1, names));
  EXPECT_EQ(names.Album.size(), kMaxMusicBrainzNameBytes);
  // The last two bytes must form a whole character; a cut through the middle would leave half of
  // one.
  EXPECT_EQ(names.Album.substr(names.Album.size() - 2), "é");
}

TEST(MusicBrainzRequest, ServiceAddresses) {
  struct Case {
    const char* text;
    bool secure;
    const char* host;
    uint16_t port;
    const char* base;
  };
  // Without a scheme https is assumed, and with it port 443. The scheme may be in any letter case,
  // and a slash at the end is dropped so that a request path can follow directly.
  const Case cases[] = {
      {"https://musicbrainz.org", true, "musicbrainz.org", 443, ""},
      {"musicbrainz.org", true, "musicbrainz.org", 443, ""},
      {"http://127.0.0.1:8123/", false, "127.0.0.1", 8123, ""},
      {"HTTPS://mirror.example:8443/mb/", true, "mirror.example", 8443, "/mb"},
  };
  // Ports must be plain digits from 1 to 65535. User names, queries, spaces and line ends are
  // refused, since the text ends up in a connection and in request headers.
  const char* refused[] = {"",           "https://",      "http://:80",      "ftp://host",      "http://host:0",
                           "http://host:65536", "http://host:+80", "http://host:8o", "http://user@host",
                           "http://host/a?b",   "http://host name", "http://host\r\nX: y"};
  for (const Case& c : cases) {
    TServiceAddress address;
    ASSERT_TRUE(SplitServiceAddress(c.text, address)) << c.text;
    EXPECT_EQ(address.Secure, c.secure) << c.text;
    EXPECT_EQ(address.Host, c.host) << c.text;
    EXPECT_EQ(address.Port, c.port) << c.text;
    EXPECT_EQ(address.BasePath, c.base) << c.text;
  }
  for (const char* text : refused) {
    TServiceAddress address;
    EXPECT_FALSE(SplitServiceAddress(text, address)) << text;
  }
}

TEST(MusicBrainzRequest, PathAndUserAgent) {
  TServiceAddress address;
  ASSERT_TRUE(SplitServiceAddress("https://mirror.example/mb", address));
  EXPECT_EQ(MusicBrainzRequestPath(address, "W01Qvrvwkaz2Cm.IQm55_RHoRxs-"),
            "/mb/ws/2/discid/W01Qvrvwkaz2Cm.IQm55_RHoRxs-?inc=artist-credits+recordings&fmt=json");
  // A slash, question mark or space inside the id is escaped, or it would start another path
  // segment, a query or a new field of the request line.
  EXPECT_EQ(MusicBrainzRequestPath(TServiceAddress{}, "a/b?c d"),
            "/ws/2/discid/a%2Fb%3Fc%20d?inc=artist-credits+recordings&fmt=json");
  // The TOC lets the service search by track lengths when it does not know the id.
  TMusicBrainzToc toc;
  ASSERT_TRUE(MusicBrainzTocOf(TocFromFrames({150, 22352, 38335}, 60295), toc));
  EXPECT_EQ(MusicBrainzTocText(toc), "1 3 60295 150 22352 38335");
  EXPECT_EQ(MusicBrainzRequestPath(TServiceAddress{}, "ID", MusicBrainzTocText(toc)),
            "/ws/2/discid/ID?inc=artist-credits+recordings&toc=1+3+60295+150+22352+38335&fmt=json");
  // Spaces in the TOC turn into plus signs, while & and = are escaped so that the text cannot add
  // a parameter of its own.
  EXPECT_EQ(MusicBrainzRequestPath(TServiceAddress{}, "ID", "1 2&x=y"),
            "/ws/2/discid/ID?inc=artist-credits+recordings&toc=1+2%26x%3Dy&fmt=json");
  // The project's address first, else the user's when it is one, else neither.
  struct Case {
    // The contact stands in parentheses in the header, so a user's address that contains
    // parentheses, a line end or no @ is left out altogether, not repaired.
    const char *project, *user, *agent;
  } cases[] = {
      {"https://vantrel.test/", "me@example.net", "Vantrel/3.00 ( https://vantrel.test/ )"},
      {"", "me@example.net", "Vantrel/3.00 ( me@example.net )"},
      {"", "", "Vantrel/3.00"},
      {"", "not an address", "Vantrel/3.00"},
      {"", "me@example.net\r\nX-Evil: 1", "Vantrel/3.00"},  // never a header of its own
      {"", "(me)@example.net", "Vantrel/3.00"},
      {"", "no-at-sign", "Vantrel/3.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(MusicBrainzUserAgent("3.00", c.project, c.user), c.agent) << c.user;
}

TEST(MusicBrainzRequest, RedirectTargets) {
  TServiceAddress from;
  ASSERT_TRUE(SplitServiceAddress("https://musicbrainz.org", from));
  struct Case {
    const char* location;
    const char* host;  // null: refused
    uint16_t port;
    const char* path;
  };
  // A path alone keeps the host and port of the request. A full address brings its own, with port
  // 443 when it names none and "/" when it has no path.
  const Case cases[] = {
      {"/moved/ws/2/discid/x?fmt=json", "musicbrainz.org", 443, "/moved/ws/2/discid/x?fmt=json"},
      {"https://other.example:8443/ws?a=b", "other.example", 8443, "/ws?a=b"},
      {"https://other.example", "other.example", 443, "/"},
      {"http://other.example/ws", nullptr, 0, nullptr},  // no step down from https
      {"//other.example/ws", nullptr, 0, nullptr},
      {"ws/2", nullptr, 0, nullptr},
      {"ftp://other.example/", nullptr, 0, nullptr},
      {"/ws\r\nX: y", nullptr, 0, nullptr},
      {"", nullptr, 0, nullptr},
  };
  for (const Case& c : cases) {
    TServiceAddress to;
    std::string path;
    ASSERT_EQ(RedirectTarget(from, c.location, to, path), c.host != nullptr) << c.location;
    // A refused case has no host or path to compare, and its null pointers must not reach the
    // string comparisons below.
    if (!c.host) continue;
    EXPECT_EQ(to.Host, c.host) << c.location;
    EXPECT_EQ(to.Port, c.port) << c.location;
    EXPECT_EQ(path, c.path) << c.location;
  }
}

TEST(MusicBrainzRequest, OneRequestPerSecond) {
  // Times are in milliseconds. Only Sent starts a new second, so asking how long to wait changes
  // nothing: sent at 5 and asked at 505, 500 have passed and 500 are left.
  TRequestPacer pacer;
  EXPECT_EQ(pacer.WaitBefore(5), 0u);
  pacer.Sent(5);
  EXPECT_EQ(pacer.WaitBefore(5), 1000u);
  EXPECT_EQ(pacer.WaitBefore(505), 500u);
  EXPECT_EQ(pacer.WaitBefore(1005), 0u);
  // Across the wrap of the millisecond clock.
  pacer.Sent(0xFFFFFF00u);
  // From 0xFFFFFF00 to 0x100 is 0x200 = 512 ms in 32-bit unsigned arithmetic, which leaves 488.
  // Comparing the two times directly would take the later one for the earlier.
  EXPECT_EQ(pacer.WaitBefore(0x100), 1000u - 0x200);
  EXPECT_EQ(pacer.WaitBefore(0x400), 0u);
}

}  // namespace
