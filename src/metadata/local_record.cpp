#include "metadata/local_record.h"

#include <algorithm>

#include "common/common.h"

namespace {

// A damaged count must not index past the titles.
unsigned StoredTracks(unsigned track_count) { return std::min(track_count, kMaxDiscEntries); }

}  // namespace

bool NamesFromLocalRecord(unsigned track_count, const LocalRecordReader& read, TDiscNames& names) {
  if (read("NumTracks") != DecimalText(track_count)) return false;
  names.Artist = read("Artist");
  names.Album = read("Title");
  for (unsigned i = 1; i <= StoredTracks(track_count); ++i) names.TrackTitles[i] = read(DecimalText(i - 1));
  names.Valid = true;
  return true;
}

void WriteLocalRecordValues(unsigned track_count, const TDiscNames& names, const LocalRecordWriter& write) {
  write("Artist", names.Artist);
  write("Title", names.Album);
  write("NumTracks", DecimalText(track_count));
  // A track by another artist than the disc's is kept as CDDB records keep a
  // compilation's tracks: "Artist / Title".
  for (unsigned i = 1; i <= StoredTracks(track_count); ++i) {
    const std::string& artist = names.TrackArtists[i];
    write(DecimalText(i - 1), artist.empty() ? names.TrackTitles[i] : artist + " / " + names.TrackTitles[i]);
  }
}
