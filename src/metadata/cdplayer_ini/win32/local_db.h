// The local disc database, cdplayer.ini in the Windows directory: one section
// per disc, named by its volume serial in upper-case hexadecimal.
#pragma once

#include <cstdint>
#include <string>

#include "metadata/disc_names.h"

std::string LocalDBSection(uint32_t serial);
// The record of disc is its serial's section. Fills names (Valid set) from it
// when its NumTracks is exactly the disc's track count in decimal; otherwise
// false and names untouched.
bool ReadLocalRecord(const TDiscDescription& disc, TDiscNames& names);
// Writes Artist, Title, NumTracks and the keys 0..n-1, in that order.
void WriteLocalRecord(const TDiscDescription& disc, const TDiscNames& names);
