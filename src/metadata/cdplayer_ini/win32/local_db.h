// Where names are kept between runs: cdplayer.ini in the Windows directory,
// one section per disc named by its volume serial in upper-case hexadecimal,
// as every other program reads it (ANSI values), and beside it the
// plug-in's file of the exact names (exact_names_store.h). The rule that puts
// the two together is local_record.h's.
#pragma once

#include <cstdint>
#include <string>

#include "metadata/disc_names.h"

std::string LocalDBSection(uint32_t serial);
// The record of disc is its serial's section. Fills names (Valid set, UTF-8)
// from it when its NumTracks is exactly the disc's track count in decimal;
// otherwise false and names untouched. Exact texts that no longer count are
// dropped from the plug-in's file.
bool ReadLocalRecord(const TDiscDescription& disc, TDiscNames& names);
// Writes Artist, Title, NumTracks and the keys 0..n-1 into cdplayer.ini, in
// that order, and the disc's exact record. False when either file could not
// be written.
bool WriteLocalRecord(const TDiscDescription& disc, const TDiscNames& names);
// Removes the disc's section from cdplayer.ini and its exact record: its names
// are then looked up again. False when either file could not be written.
bool ForgetLocalDBRecord(uint32_t serial);
