// What is known about a disc for CDDB: its description from the TOC and the
// names found for it. Kept apart from the disc-information object so that a
// lookup can build a result on its own and hand it over whole.
#pragma once

#include <cstdint>
#include <string>

constexpr unsigned kMaxDiscEntries = 100;  // indexes 1..100 are used

struct TDiscDescription {
  uint8_t TrackCount = 0;
  int32_t TrackOffsets[kMaxDiscEntries + 1];  // frames from LBA 0; -1 when unset
  uint16_t DiscLength = 0;                    // whole seconds
  uint32_t DiscSerial = 0;
  // The same TOC as MusicBrainz sees it: its disc id ("" when the TOC makes
  // none), the first track's number and the audio tracks (an enhanced CD's
  // data track is not one of them).
  std::string MusicBrainzId;
  uint8_t FirstTrack = 1;
  uint8_t AudioTrackCount = 0;
  TDiscDescription() {
    for (int32_t& offset : TrackOffsets) offset = -1;
  }
};

// The same disc: serial, tracks, offsets and length alike.
inline bool operator==(const TDiscDescription& a, const TDiscDescription& b) {
  if (a.TrackCount != b.TrackCount || a.FirstTrack != b.FirstTrack || a.DiscLength != b.DiscLength ||
      a.DiscSerial != b.DiscSerial || a.MusicBrainzId != b.MusicBrainzId)
    return false;
  for (unsigned i = 0; i <= kMaxDiscEntries; ++i)
    if (a.TrackOffsets[i] != b.TrackOffsets[i]) return false;
  return true;
}
inline bool operator!=(const TDiscDescription& a, const TDiscDescription& b) { return !(a == b); }

struct TDiscNames {
  std::string Artist;
  std::string Album;
  std::string TrackTitles[kMaxDiscEntries + 1];  // title of track n at index n
  // Artist of track n when it is not the disc's (a compilation); empty otherwise.
  std::string TrackArtists[kMaxDiscEntries + 1];
  bool Valid = false;
};
