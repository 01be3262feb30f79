// The record of one disc in cdplayer.ini, apart from the profile functions
// that read and write it: its keys, their order, and when its values name the
// disc. Plain functions; the reader and writer do the file access.
#pragma once

#include <functional>
#include <string>

#include "metadata/disc_names.h"

// The value of a key of the disc's section; empty when the key is missing.
using LocalRecordReader = std::function<std::string(const std::string& key)>;
using LocalRecordWriter = std::function<void(const std::string& key, const std::string& value)>;

// Keys 0..n-1 hold the disc's tracks in order; names keep them by track
// number, so key k is the title of track first_track + k (a few pressings
// start at track 2 or later). No title past index 100 is read or written.

// Fills names (Valid set) when the record's NumTracks is exactly track_count in
// decimal; otherwise false and names untouched. Asks for NumTracks first, then
// Artist, Title and the keys 0..n-1 (n = track_count, at most 100), each once.
bool NamesFromLocalRecord(unsigned track_count, const LocalRecordReader& read, TDiscNames& names,
                          unsigned first_track = 1);
// Writes Artist, Title, NumTracks and the keys 0..n-1, in that order; a track
// with an artist of its own as "Artist / Title".
void WriteLocalRecordValues(unsigned track_count, const TDiscNames& names, const LocalRecordWriter& write,
                            unsigned first_track = 1);
