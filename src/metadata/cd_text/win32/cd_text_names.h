// The names a disc carries as CD-Text, in UTF-8 whatever the block's code: the
// block of the user's language if the disc has one, else its first block.
// Any thread; no state.
#pragma once

#include <cstdint>
#include <vector>

#include "metadata/disc_names.h"

// Names of the tracks first_track..last_track, numbered as the TOC numbers
// them. Valid when the packs give at least one of these tracks a title.
TDiscNames CdTextDiscNames(const std::vector<uint8_t>& packs, unsigned first_track, unsigned last_track);
