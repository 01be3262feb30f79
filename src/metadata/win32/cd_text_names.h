// The names a disc carries as CD-Text, in the system's ANSI code page: the
// block of the user's language if the disc has one, else its first block.
// Any thread; no state.
#pragma once

#include <cstdint>
#include <vector>

#include "metadata/disc_names.h"

// Valid when the packs name anything (titles or performers) for the disc.
TDiscNames CdTextDiscNames(const std::vector<uint8_t>& packs, unsigned track_count);
