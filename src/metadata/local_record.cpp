#include "metadata/local_record.h"

#include <algorithm>

#include "common/common.h"

namespace {

unsigned FirstIndex(unsigned first_track) { return first_track == 0 ? 1 : first_track; }

// A damaged count or first track must not index past the titles.
unsigned StoredTracks(unsigned track_count, unsigned first_track) {
  unsigned first = FirstIndex(first_track);
  return first > kMaxDiscEntries ? 0 : std::min(track_count, kMaxDiscEntries - first + 1);
}

}  // namespace

bool NamesFromLocalRecord(unsigned track_count, const LocalRecordReader& read, TDiscNames& names,
                          unsigned first_track) {
  if (read("NumTracks") != DecimalText(track_count)) return false;
  names.Artist = read("Artist");
  names.Album = read("Title");
  const unsigned first = FirstIndex(first_track);
  for (unsigned k = 0; k < StoredTracks(track_count, first); ++k) names.TrackTitles[first + k] = read(DecimalText(k));
  names.Valid = true;
  return true;
}

void WriteLocalRecordValues(unsigned track_count, const TDiscNames& names, const LocalRecordWriter& write,
                            unsigned first_track) {
  write("Artist", names.Artist);
  write("Title", names.Album);
  write("NumTracks", DecimalText(track_count));
  // A track by another artist than the disc's is kept as CDDB records keep a
  // compilation's tracks: "Artist / Title".
  const unsigned first = FirstIndex(first_track);
  for (unsigned k = 0; k < StoredTracks(track_count, first); ++k) {
    const std::string& artist = names.TrackArtists[first + k];
    const std::string& title = names.TrackTitles[first + k];
    write(DecimalText(k), artist.empty() ? title : artist + " / " + title);
  }
}
