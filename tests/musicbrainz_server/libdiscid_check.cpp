// Compares the plug-in's MusicBrainz disc ids with Debian's libdiscid: every
// TOC of the shared vectors (whose published ids must come out) and a few
// thousand random TOCs, enhanced CDs and first tracks other than 1 among them.
#include <discid/discid.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "disc/musicbrainz_disc_id.h"

namespace {

// Stores frames as minute, second and frame, at 75 frames a second and 4500 a minute: 20000
// becomes 4:26:50. Address[0] is not written and stays zero from MakeToc's initialisation.
void SetEntry(TTrackEntry& entry, uint8_t number, uint32_t frames, bool data) {
  entry.AdrControl = data ? 0x14 : 0x10;
  entry.TrackNumber = number;
  entry.Address[1] = static_cast<uint8_t>(frames / 4500);
  entry.Address[2] = static_cast<uint8_t>(frames / 75 % 60);
  entry.Address[3] = static_cast<uint8_t>(frames % 75);
}

// starts[i] is track first + i; a data track, when asked for, follows the audio.
TDiscTOC MakeToc(unsigned first, const std::vector<uint32_t>& starts, uint32_t leadout, bool data_last) {
  TDiscTOC toc{};
  toc.FirstTrack = static_cast<uint8_t>(first);
  toc.LastTrack = static_cast<uint8_t>(first + starts.size() - 1);
  for (size_t i = 0; i < starts.size(); ++i)
    SetEntry(toc.TrackData[i], static_cast<uint8_t>(first + i), starts[i], data_last && i + 1 == starts.size());
  // The lead-out takes the entry right after the last track, so TrackData needs room for one more
  // than the tracks.
  SetEntry(toc.TrackData[starts.size()], kLeadOutTrackNumber, leadout, false);
  return toc;
}

// The id, and the TOC text a request carries in toc_text when asked.
std::string OursOf(const TDiscTOC& toc, std::string* toc_text = nullptr) {
  TMusicBrainzToc mb;
  if (!MusicBrainzTocOf(toc, mb)) return "(refused)";
  if (toc_text) *toc_text = MusicBrainzTocText(mb);
  return MusicBrainzDiscId(mb);
}

// libdiscid is told the audio part, as MusicBrainz defines it.
std::string TheirsOf(unsigned first, unsigned last, uint32_t leadout, const std::vector<uint32_t>& starts,
                     std::string* toc_text = nullptr) {
  int offsets[100] = {};
  offsets[0] = static_cast<int>(leadout);
  for (unsigned t = first; t <= last; ++t) offsets[t] = static_cast<int>(starts[t - first]);
  DiscId* disc = discid_new();
  std::string id = discid_put(disc, static_cast<int>(first), static_cast<int>(last), offsets) ? discid_get_id(disc)
                                                                                              : "(libdiscid refused)";
  if (toc_text) *toc_text = discid_get_toc_string(disc);
  discid_free(disc);
  return id;
}

int failures = 0;

void Expect(const std::string& ours, const std::string& expected, const std::string& what) {
  if (ours == expected) return;
  ++failures;
  std::printf("MISMATCH %s: ours %s, expected %s\n", what.c_str(), ours.c_str(), expected.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: libdiscid_check discid_vectors.json\n");
    return 2;
  }
  std::ifstream file(argv[1]);
  const bool shared_data = file.is_open();
  nlohmann::json vectors = nlohmann::json::object();
  if (shared_data) {
    std::stringstream text;
    text << file.rdbuf();
    vectors = nlohmann::json::parse(text.str(), nullptr, false);
    if (!vectors.is_object()) {
      std::fprintf(stderr, "cannot read %s\n", argv[1]);
      return 2;
    }
  } else {
    // The test command's skip summary counts this line as a case that did not run.
    std::printf("SKIPPED: the published ids (shared data absent)\n");
  }
  unsigned published = 0;
  for (const auto& v : vectors["vectors"]) {
    unsigned first = v["first_track"], last = v["last_track"];
    uint32_t leadout = v["leadout_offset"];
    std::vector<uint32_t> starts = v["track_offsets"];
    std::string name = v["name"];
    Expect(OursOf(MakeToc(first, starts, leadout, false)), v["musicbrainz_discid"], name);
    Expect(TheirsOf(first, last, leadout, starts), v["musicbrainz_discid"], name + " (libdiscid)");
    ++published;
  }

  std::mt19937 random(20261224);
  unsigned random_tocs = 0;
  for (unsigned n = 0; n < 5000; ++n) {
    unsigned first = random() % 4 == 0 ? 1 + random() % 20 : 1;
    unsigned count = 1 + random() % (100 - first);
    bool enhanced = count > 1 && random() % 4 == 0;
    std::vector<uint32_t> starts;
    uint32_t at = 150 + (random() % 2 ? 0 : random() % 20000);
    for (unsigned i = 0; i < count; ++i) {
      starts.push_back(at);
      at += 1 + random() % (300000 / count);
    }
    if (enhanced) starts.back() = starts[count - 2] + 1 + random() % 30000 + kDataSessionGapFrames;
    uint32_t leadout = (enhanced ? starts.back() : at) + random() % 30000 + 1;
    if (leadout > 90 * 60 * 75) continue;  // libdiscid takes no disc over 90 minutes
    unsigned last = first + count - 1;
    uint32_t audio_leadout = enhanced ? starts.back() - kDataSessionGapFrames : leadout;
    std::vector<uint32_t> audio(starts.begin(), starts.end() - (enhanced ? 1 : 0));
    std::string our_toc, their_toc;
    Expect(OursOf(MakeToc(first, starts, leadout, enhanced), &our_toc),
           TheirsOf(first, enhanced ? last - 1 : last, audio_leadout, audio, &their_toc),
           "random TOC " + std::to_string(n));
    Expect(our_toc, their_toc, "TOC text of random TOC " + std::to_string(n));
    ++random_tocs;
  }
  std::printf("%u published ids, %u random TOCs, %d mismatches\n", published, random_tocs, failures);
  return failures == 0 && (published > 0 || !shared_data) && random_tocs > 1000 ? 0 : 1;
}
