// The playlist title built from the user's template.
#pragma once

#include <string>
#include <string_view>

#include "metadata/disc_names.h"

// %% a percent sign, %1 the track's artist (its TrackArtists entry, else Artist), %2 the title of the track (empty past
// 100; track 0 is the track hidden before track 1), %3 Album, %7 the file name without directory and extension, %8 the
// directory up to its last "\" or ":", %9 the extension without its dot. A "%"
// with any other character, or at the very end, is dropped with that character.
std::string ExpandTitleTemplate(std::string_view format, const TDiscNames& names, unsigned track,
                                std::string_view file_name);
