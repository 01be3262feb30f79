// The names in a MusicBrainz disc-id answer (ws/2 JSON). Portable; any
// thread. The text comes from the network: any bytes give names or false,
// never a crash, and the names are bounded and free of control characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "metadata/disc_names.h"
#include "metadata/release_candidates.h"
#include "metadata/stored_text.h"

// Each name is cut to this many bytes of UTF-8, between characters: the
// bound of every source's names.
constexpr size_t kMaxMusicBrainzNameBytes = kMaxNameBytes;
// At most this many candidates come from one answer (the best ones): enough
// for the editions of a popular release, and a bounded cost for an answer
// that lists thousands of media.
constexpr size_t kMaxMusicBrainzCandidates = 25;

// The disc as a request asked for it.
struct TMusicBrainzDisc {
  std::string Id;
  std::string Toc;          // "first last lead-out offset...", or empty
  unsigned FirstTrack = 1;  // the disc's first track number
  unsigned TrackCount = 0;  // its audio tracks
};

// The release media in an answer that could name the disc, best first, at
// most kMaxMusicBrainzCandidates of them.
// A disc answer (the service knew the id): each release's medium holding the
// id, in the answer's order, except that the first whose track count is the
// disc's comes first. A release list without the disc around it, to a request
// with a TOC (the service searched by track lengths): each
// CD medium with the disc's number of tracks, the one whose track lengths
// come closest to the TOC's first. A CD stub: its one entry. Names as in
// NamesFromMusicBrainzAnswer. False for a text that is no answer at all;
// true with no candidates for an answer that names nothing for the disc.
bool CandidatesFromMusicBrainzAnswer(std::string_view json, const TMusicBrainzDisc& disc,
                                     TReleaseCandidates& candidates);

// From a disc answer (its releases): the release whose media hold disc_id in
// their discs, the first such release unless a later one's medium has exactly
// track_count tracks; artist = the release's artist credit joined (names and
// join phrases), album = its title, and the medium's tracks in position
// order named from first_track on (the disc's first track number), each
// track's own credit as its artist where it is not the release's; year from
// the release's date, catalogue number from its barcode, disc n/N from the
// medium's position and the release's media. From a CD stub answer: its
// artist, title, barcode and tracks with their artists. The names stay UTF-8.
// False, with names untouched, when the answer names no tracks for the disc.
bool NamesFromMusicBrainzAnswer(std::string_view json, std::string_view disc_id, unsigned first_track,
                                unsigned track_count, TDiscNames& names);
