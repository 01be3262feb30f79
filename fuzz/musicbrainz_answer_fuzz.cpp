// MusicBrainz answers come from the network: any bytes must give bounded,
// one-line names or no names, and only for the disc's track numbers, for the
// best release and for every other candidate alike, read as a disc answer or
// as the list of a search by TOC.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/musicbrainz/musicbrainz_reply.h"
#include "metadata/release_candidates.h"

namespace {

void CheckName(const std::string& name) {
  if (name.size() > kMaxMusicBrainzNameBytes) __builtin_trap();
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) __builtin_trap();
}

void CheckNames(const TDiscNames& names, unsigned first_track) {
  if (!names.Valid) __builtin_trap();
  CheckName(names.Artist);
  CheckName(names.Album);
  for (unsigned i = 0; i <= kMaxDiscEntries; ++i) {
    CheckName(names.TrackTitles[i]);
    if (i < first_track && !names.TrackTitles[i].empty()) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first bytes choose the disc: its first track and its track count.
  unsigned first_track = 1 + data[0] % 99;
  unsigned track_count = data[1] % 100;
  std::string_view json(reinterpret_cast<const char*>(data + 2), size - 2);
  TDiscNames names;
  names.Artist = "untouched";
  bool found = NamesFromMusicBrainzAnswer(json, "ID", first_track, track_count, names);
  if (!found && (names.Artist != "untouched" || names.Valid)) __builtin_trap();
  if (found) CheckNames(names, first_track);

  // With a TOC of the disc's track count the list of a search is read too.
  std::string toc = std::to_string(first_track) + " " + std::to_string(first_track + track_count - 1) + " " +
                    std::to_string(150 + 1000 * (track_count + 1));
  for (unsigned i = 0; i < track_count; ++i) toc += " " + std::to_string(150 + 1000 * i);
  TReleaseCandidates candidates;
  if (!CandidatesFromMusicBrainzAnswer(json, {"ID", toc, first_track, track_count}, candidates)) return 0;
  for (const TReleaseCandidate& candidate : candidates) {
    CheckNames(candidate.Names, first_track);
    if (CandidateLabel(candidate).size() > 3 * kMaxMusicBrainzNameBytes) __builtin_trap();
    for (char c : CandidateLabel(candidate))
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) __builtin_trap();
  }
  return 0;
}
