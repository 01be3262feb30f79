// Reads the names out of an xmcd disc record as a CDDB server delivers it.
#pragma once

#include <string_view>

#include "metadata/disc_names.h"

// Appends the DTITLE values to Artist and the TTITLEn values to
// TrackTitles[n + 1] (n 0..99), in line order; then splits Artist at its first
// " / " into Artist and Album, and sets Valid. The names are expected to be
// empty on entry. Values are verbatim and end at the line's CR or LF; lines
// without "=" and all other keywords are ignored.
void ParseReply(TDiscNames& names, std::string_view text);
