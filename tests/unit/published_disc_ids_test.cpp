// The disc ids of real discs as MusicBrainz, CDDB servers and AccurateRip
// publish them. The tables of contents are facts small enough to carry, so a
// clone without the shared test data still guards the arithmetic; the shared
// data's longer lists are checked beside them when present (disc_id_test,
// musicbrainz_test).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/common.h"
#include "disc/disc_description.h"
#include "disc/musicbrainz_disc_id.h"
#include "metadata/cddb/disc_id.h"
#include "toc_fixture.h"

namespace {

struct PublishedDisc {
  const char* name;
  std::vector<uint32_t> starts;  // the audio tracks, in frames (LBA + 150)
  uint32_t leadout;              // frames; an enhanced CD's audio session ends here
  // An enhanced CD's drive lists a data track 11400 frames after the audio
  // and the lead-out after that; the MusicBrainz id ends the audio before it.
  bool enhanced;
  const char* musicbrainz_id;
  const char* cddb_id;  // of the audio tracks and lead-out as listed; "" where none is published
};

const PublishedDisc kDiscs[] = {
    {"libdiscid's test disc (22 tracks)",
     {150, 9700, 25887, 39297, 53795, 63735, 77517, 94877, 107270, 123552, 135522,
      148422, 161197, 174790, 192022, 205545, 218010, 228700, 239590, 255470, 266932, 288750},
     303602, false, "xUp1F2NkfP8s8jaeFn_Av3jNEI4-", "370fce16"},
    {"the MusicBrainz documentation's example", {150, 15363, 32314, 46592, 63414, 80489}, 95462, false,
     "49HHV7Eb8UKF3aQiNmu1GR8vKTY-", ""},
    {"one track", {150}, 44942, false, "ANJa4DGYN_ktpzOwvVPtcjwP7mE-", "02025501"},
    {"Kate Bush, Aerial, disc 2", {150, 6614, 32287, 54041, 61236, 88129, 92729, 115276, 153877}, 189343, false,
     "IeldkVfIh1wep_M8CMuDvA0nQ7Q-", "6309da09"},
    {"Guano Apes, Don't Give Me Names (enhanced)",
     {150, 17510, 33275, 45910, 57805, 78310, 94650, 109580, 132010, 149160, 165115, 177710, 203325, 215555,
      235590},
     258725, true, "TqvKjMu7dMliSfmVEBtrL7sBSno-", "b60d770f"},
    {"Lemon Demon, a pregap before track 1 (enhanced)", {6824, 18966, 37134, 52930, 69024, 80329, 98814, 117353},
     134481, true, "7v3LmtkMIT49mHs7LobaAwBNsck-", ""},
};

std::string MusicBrainzIdOf(const TDiscTOC& toc) {
  TMusicBrainzToc mb;
  return MusicBrainzTocOf(toc, mb) ? MusicBrainzDiscId(mb) : "(no disc)";
}

std::string CddbIdOf(const TDiscTOC& toc) {
  TDiscDescription disc;
  return DescribeDisc(toc, disc) ? Hex8(CalcDiscID(disc)) : "(no disc)";
}

TEST(PublishedDiscIds, MusicBrainzAndCddbIdsOfRealDiscs) {
  for (const PublishedDisc& d : kDiscs) {
    SCOPED_TRACE(d.name);
    const TDiscTOC audio = TocFromFrames(d.starts, d.leadout);
    EXPECT_EQ(MusicBrainzIdOf(audio), d.musicbrainz_id);
    if (*d.cddb_id) EXPECT_EQ(CddbIdOf(audio), d.cddb_id);
    if (d.enhanced) {
      // As the drive reports it: the id must not take the real lead-out.
      std::vector<uint32_t> starts = d.starts;
      const uint32_t data_start = d.leadout + kDataSessionGapFrames;
      starts.push_back(data_start);
      const TDiscTOC drive_toc = TocFromFrames(starts, data_start + 20000, {unsigned(starts.size())});
      EXPECT_EQ(MusicBrainzIdOf(drive_toc), d.musicbrainz_id) << "as the drive lists it";
    }
  }
}

// CDDB's id of an enhanced CD counts the data track and the drive's lead-out
// (AccurateRip publishes it with the disc's record: Ladyhawke).
TEST(PublishedDiscIds, CddbIdOfAnEnhancedCdAsTheDriveListsIt) {
  const std::vector<uint32_t> audio_lbas = {0,     15537, 31691,  50866,  66466,  81202,
                                            99409, 115920, 133093, 149847, 161560, 177682};
  std::vector<uint32_t> starts;
  for (uint32_t lba : audio_lbas) starts.push_back(lba + 150);
  starts.push_back(207106 + 150);  // the data track
  EXPECT_EQ(CddbIdOf(TocFromFrames(starts, 210385 + 150, {13})), "c60af50d");
}

}  // namespace
