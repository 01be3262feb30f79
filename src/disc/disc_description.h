// The description of a disc that its identifiers are built from: track
// count, track offsets, length, volume serial and the MusicBrainz view of the
// same TOC. Portable; any thread that owns its copy.
#pragma once

#include <cstdint>
#include <string>

#include "device/toc.h"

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
  std::string MusicBrainzToc;  // its TOC text for a search by track lengths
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

// Fills TrackCount, TrackOffsets (frames from LBA 0, -1 past the last track),
// DiscLength and the MusicBrainz view from a TOC; DiscSerial is left alone.
// False, with no tracks described, when the TOC is not usable.
bool DescribeDisc(const TDiscTOC& toc, TDiscDescription& disc);
