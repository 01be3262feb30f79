// The local disc database, cdplayer.ini in the Windows directory: one section
// per disc, named by its volume serial in upper-case hexadecimal.
#pragma once

#include <cstdint>
#include <string>

#include "metadata/disc_names.h"

std::string LocalDBSection(uint32_t serial);
// Fills names (Valid set) from the disc's section when its NumTracks is
// exactly track_count in decimal; otherwise false and names untouched.
bool ReadLocalRecord(uint32_t serial, unsigned track_count, TDiscNames& names);
// Writes Artist, Title, NumTracks and the keys 0..n-1, in that order.
void WriteLocalRecord(uint32_t serial, unsigned track_count, const TDiscNames& names);
