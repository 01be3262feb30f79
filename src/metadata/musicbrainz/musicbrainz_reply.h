// The names in a MusicBrainz disc-id answer (ws/2 JSON). Portable; any
// thread. The text comes from the network: any bytes give names or false,
// never a crash, and the names are bounded and free of control characters.
#pragma once

#include <cstddef>
#include <string_view>

#include "metadata/disc_names.h"

// Each name is cut to this many bytes of UTF-8, between characters.
constexpr size_t kMaxMusicBrainzNameBytes = 1024;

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
