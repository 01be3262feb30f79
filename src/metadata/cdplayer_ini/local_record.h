// The records of one disc in the two files that keep its names, apart from
// the functions that read and write the files:
//  - cdplayer.ini, which every other program reads: its keys, their order and
//    its ANSI values, as they always were;
//  - the plug-in's own file of exact names (exact_names_file.h), UTF-8, which
//    keeps each name exactly and, for each, the ANSI text it was written into
//    cdplayer.ini with.
// An exact name counts only while cdplayer.ini still holds that ANSI text for
// the disc: a value the user or another program changed wins, and the exact
// text it replaced is dropped.
//
// The exact record's keys (empty values are left out):
//   NumTracks, CodePage      the disc's track count; the code page of the ".ini" texts
//   Artist, Title            the disc's artist and album, as in cdplayer.ini
//   k                        the title of the disc's k-th track (0-based, as cdplayer.ini's keys)
//   k.Artist                 that track's own artist
//   <key>.ini                for Artist, Title and k: the ANSI text written into
//                            cdplayer.ini, read in CodePage
//   Year, Genre, Composer, Catalogue, Disc ("n/N" or "n"), k.Composer, k.ISRC
//                            facts cdplayer.ini has no key for; they count while
//                            cdplayer.ini has a record of the disc
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "metadata/disc_names.h"
#include "metadata/exact_names_file.h"

// The longest value cdplayer.ini gives back through the profile functions.
constexpr size_t kMaxLocalValueBytes = 254;

// A value written into cdplayer.ini as the profile functions give it back:
// without the blanks around it and without one pair of matching quotes (" or
// ') around the rest. The exact record keeps this text beside a name, so
// that a title such as "Heroes", with its quotes, is still recognised.
std::string AsCdplayerIniReadsIt(std::string_view value);

// The value of a key of the disc's cdplayer.ini section; empty when the key is missing.
using LocalRecordReader = std::function<std::string(const std::string& key)>;

// Between the names' UTF-8 and cdplayer.ini's ANSI text.
struct TAnsiCodec {
  uint32_t CodePage = 0;  // the code page cdplayer.ini is written in now
  // UTF-8 as ANSI text of at most kMaxLocalValueBytes, cut between characters.
  std::function<std::string(std::string_view utf8)> Encode;
  // ANSI text of the given code page as UTF-8.
  std::function<std::string(std::string_view ansi, uint32_t code_page)> Decode;
};

struct TLocalRecords {
  // cdplayer.ini's keys and values in the order written: Artist, Title,
  // NumTracks, then 0..n-1; a track with an artist of its own as "Artist / Title".
  std::vector<std::pair<std::string, std::string>> Ini;
  TExactValues Exact;
};

// Keys 0..n-1 hold the disc's tracks in order; names keep them by track
// number, so key k is track first_track + k (a few pressings start at track 2
// or later). No title past index 100 is read or written.

// Both records of a disc of track_count tracks named names.
TLocalRecords LocalRecordsOfNames(unsigned track_count, const TDiscNames& names, const TAnsiCodec& codec,
                                  unsigned first_track = 1);

// What reading the records found besides the names.
struct TExactReadOutcome {
  // The exact record holds texts that no longer count (or the disc has no
  // cdplayer.ini record any more): it is to be replaced by Kept.
  bool Stale = false;
  TExactValues Kept;  // the exact record without what no longer counts
};

// Fills names (Valid set) from cdplayer.ini's record when its NumTracks is
// exactly track_count in decimal, exact wherever the exact record allows;
// otherwise false and names untouched. Asks cdplayer.ini for NumTracks first,
// then Artist, Title and the keys 0..n-1 (n = track_count, at most 100),
// each once.
bool NamesFromLocalRecords(unsigned track_count, const LocalRecordReader& read_ini, const TExactValues& exact,
                           const TAnsiCodec& codec, TDiscNames& names, TExactReadOutcome& outcome,
                           unsigned first_track = 1);
