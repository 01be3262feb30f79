/*
 * Simulates a drive that returns its audio a fixed number of samples late and checks that
 * SearchDiscOffset finds that number. ShiftedDisc builds the noise, the TOC and the matching
 * database record, and Search connects them to the search through callbacks, so no drive or
 * network is needed. The callbacks also record the tracks read and the progress steps. The tests
 * use these records to check how far a search went before it ended.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "audio_response.h"
#include "disc/accuraterip_checksum.h"
#include "metadata/accuraterip/disc_offset_search.h"
#include "toc_fixture.h"

namespace {

// A disc of noise in a drive that returns its audio offset samples late, and
// the database's record of the disc (the frame-450 checksums of its tracks).
struct ShiftedDisc {
  explicit ShiftedDisc(const std::vector<uint32_t>& track_sectors, int32_t offset) : offset(offset) {
    std::vector<uint32_t> starts;
    uint32_t lba = 0;
    for (uint32_t sectors : track_sectors) {
      // The TOC counts from the start of the lead-in, so 150 is added here and taken off again
      // wherever the audio is indexed.
      starts.push_back(lba + 150);
      lba += sectors;
    }
    toc = TocFromFrames(starts, lba + 150);
    audio = NoiseSectors(lba, 7);
    for (size_t t = 0; t < track_sectors.size(); ++t) {
      const uint32_t frame450 = (starts[t] - 150 + kOffsetFindingSector) * kSectorFrames;
      uint32_t sum = 0;
      // Each stereo frame counts as one 32-bit word, weighted by its place from 1 to 588. The
      // unsigned sum wraps modulo 2^32, and the weights make it depend on the order of the words,
      // so shifted audio gives another sum.
      for (uint32_t i = 0; i < kSectorFrames; ++i) sum += (i + 1) * Word(frame450 + i);
      pressing.Tracks.push_back({3, 0x12345678, sum});
    }
  }
  uint32_t Word(int64_t frame) const {
    // Frames before the start or past the end read as silence, which a shifted read reaches on the
    // first and last track. The frame is signed so that a negative position can be recognised.
    if (frame < 0 || static_cast<size_t>(frame) * 4 >= audio.size()) return 0;
    uint32_t word;
    std::memcpy(&word, audio.data() + frame * 4, 4);
    return word;
  }
  // The drive's uncorrected read: at disc frame p it returns the disc's p - offset.
  bool Read(unsigned track, uint32_t first_sector, uint8_t* pcm, size_t bytes) {
    reads.push_back(track);
    const int64_t start = (int64_t{TrackStartLBA(toc, track)} + first_sector) * kSectorFrames;
    for (size_t i = 0; i < bytes / 4; ++i) {
      // With an offset of 667, the word delivered for disc frame 1000 is the disc's frame 333.
      const uint32_t word = Word(start + static_cast<int64_t>(i) - offset);
      std::memcpy(pcm + i * 4, &word, 4);
    }
    return true;
  }
  TDiscOffsetSearch Search(TAccurateRipOutcome answer) {
    TDiscOffsetSearch search;
    // The callbacks hold a pointer to this disc, so it must outlive the returned search and stay
    // where it is.
    search.look_up = [this, answer](const TAccurateRipIds&, std::vector<TAccurateRipPressing>& pressings) {
      // The pressings are filled in only for Found; the other outcomes leave the caller's list
      // untouched.
      if (answer == TAccurateRipOutcome::Found) pressings = {pressing};
      return answer;
    };
    search.read_track = [this](unsigned track, uint32_t first, uint8_t* pcm, size_t bytes) {
      return Read(track, first, pcm, bytes);
    };
    search.cancelled = [] { return false; };
    search.progress = [this](const std::string& step) { steps.push_back(step); };
    return search;
  }

  int32_t offset;
  TDiscTOC toc;
  std::vector<uint8_t> audio;
  TAccurateRipPressing pressing;
  std::vector<unsigned> reads;
  std::vector<std::string> steps;
};

TEST(DiscOffsetSearch, FindsTheDrivesOffsetAtTheEdgesOfTheRange) {
  // Covers both ends of the searched range, ±5000, as well as zero and offsets of either sign.
  for (int32_t offset : {667, -472, 6, 0, 5000, -5000}) {
    ShiftedDisc disc({500, 470, 700}, offset);
    const TDiscOffsetResult result = SearchDiscOffset(disc.toc, disc.Search(TAccurateRipOutcome::Found));
    ASSERT_EQ(result.Outcome, TDiscOffsetOutcome::Found) << offset;
    EXPECT_EQ(result.Found.Offset, offset);
    // Tracks are counted from 0 here, while the result text below shows the same ones as 1, 2, 3.
    EXPECT_EQ(result.Found.Tracks, (std::vector<unsigned>{0, 1, 2}));
    EXPECT_EQ(result.TracksSearched, 3u);
  }
  ShiftedDisc disc({500, 470, 700}, 667);
  const TDiscOffsetResult result = SearchDiscOffset(disc.toc, disc.Search(TAccurateRipOutcome::Found));
  EXPECT_EQ(DiscOffsetResultText(result),
            "read offset +667, confirmed by tracks 1, 2, 3 (searched -5000 to +5000 samples on 3 tracks)");
  EXPECT_EQ(disc.steps, (std::vector<std::string>{"Asking AccurateRip for the disc...", "Reading track 1 (1 of 3)...",
                                                  "Reading track 2 (2 of 3)...", "Reading track 3 (3 of 3)...",
                                                  "Searching..."}));
}

TEST(DiscOffsetSearch, SaysWhyNoOffsetWasFound) {
  struct Case {
    const char* what;
    std::vector<uint32_t> tracks;
    int32_t offset;
    TAccurateRipOutcome answer;
    TDiscOffsetOutcome outcome;
    size_t reads;
  };
  // The reads column shows how early a search gives up. Without a database record no track is
  // read. An offset of 5001 is one past the range, so all three tracks are read in vain. A
  // 300-sector track ends before the sector the checksum covers and is left out, which leaves a
  // single read and nothing to confirm it.
  const Case cases[] = {
      {"not in the database: nothing read", {500, 500}, 6, TAccurateRipOutcome::NotInDatabase,
       TDiscOffsetOutcome::NotInDatabase, 0},
      {"no answer", {500, 500}, 6, TAccurateRipOutcome::Failed, TDiscOffsetOutcome::NoAnswer, 0},
      {"beyond the range", {500, 500, 500}, 5001, TAccurateRipOutcome::Found, TDiscOffsetOutcome::NotFound, 3},
      {"one track long enough", {500, 300}, 6, TAccurateRipOutcome::Found, TDiscOffsetOutcome::TooFewTracks, 1},
  };
  for (const Case& c : cases) {
    ShiftedDisc disc(c.tracks, c.offset);
    const TDiscOffsetResult result = SearchDiscOffset(disc.toc, disc.Search(c.answer));
    EXPECT_EQ(result.Outcome, c.outcome) << c.what;
    EXPECT_EQ(disc.reads.size(), c.reads) << c.what;
  }

  ShiftedDisc disc({500, 500, 500}, 6);
  TDiscOffsetSearch search = disc.Search(TAccurateRipOutcome::Found);
  // Turns true once the first read is recorded, so a search that asks between tracks stops before
  // track 2.
  search.cancelled = [&disc] { return disc.reads.size() == 1; };  // the user cancels while track 1 is read
  EXPECT_EQ(SearchDiscOffset(disc.toc, search).Outcome, TDiscOffsetOutcome::Cancelled);
  EXPECT_EQ(disc.reads.size(), 1u);
}

}  // namespace
