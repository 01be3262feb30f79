// Reads the names out of an xmcd disc record as a CDDB server delivers it.
#pragma once

#include <string_view>

#include "metadata/disc_names.h"

// Appends the DTITLE values to Artist, DYEAR to Year, DGENRE to Genre and
// the TTITLEn values to TrackTitles[first_track + n] (n 0..99, up to index
// 100), in line order: a record lists the disc's tracks in order, and the
// titles are kept by track number, which starts at 2 or later on a few
// pressings. Then splits Artist at its first " / " into Artist and Album, and
// each track title holding " / " (a compilation's "Artist / Title") into its
// TrackArtists entry and its title; a track artist that is the disc's is
// none of its own. Sets Valid. The names are expected to be empty on entry.
// Values are verbatim and end at the line's CR or LF; lines without "=" and
// all other keywords are ignored.
void ParseReply(TDiscNames& names, std::string_view text, unsigned first_track = 1);
