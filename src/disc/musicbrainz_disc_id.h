// The MusicBrainz disc id of a disc: SHA-1 over the upper-case hexadecimal
// text of first track, last track, lead-out and 99 track offsets (frames,
// the 150-frame lead-in included), in base64 with ".", "_" and "-" in place
// of "+", "/" and "=". Portable; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "device/toc.h"

struct TMusicBrainzToc {
  unsigned FirstTrack = 0;
  unsigned LastTrack = 0;   // the last audio track
  uint32_t LeadOut = 0;     // frames of the audio lead-out
  uint32_t Offsets[100] = {};  // Offsets[t]: frames of track t; 0 for no track
};

// The audio part of a TOC. A data track at the end after other tracks is left
// out and the lead-out put 11400 frames before it. False for a TOC whose
// track numbers or addresses do not make a disc.
bool MusicBrainzTocOf(const TDiscTOC& toc, TMusicBrainzToc& out);

// The 804 hexadecimal digits that are hashed.
std::string MusicBrainzIdText(const TMusicBrainzToc& toc);
// "first last lead-out offset..." in decimal, blanks between: the TOC as a
// disc-id request carries it, so that the service can search by track
// lengths when it does not know the id.
std::string MusicBrainzTocText(const TMusicBrainzToc& toc);
// The 28-character id; empty when no SHA-1 implementation is available.
std::string MusicBrainzDiscId(const TMusicBrainzToc& toc);
