// The ids under which AccurateRip keeps a disc's checksums, and the path of
// its record. The ids count the audio tracks only, but the lead-out is the
// disc's own: an enhanced CD's data track moves it, as the database counts
// it. The CDDB id is the usual one, over every track. Portable.
#pragma once

#include <cstdint>
#include <string>

#include "device/toc.h"

struct TAccurateRipIds {
  unsigned AudioTracks = 0;
  uint32_t Id1 = 0;  // sum of the audio tracks' start LBAs and the lead-out's
  uint32_t Id2 = 0;  // sum of max(start, 1) x track number, lead-out x (audio tracks + 1)
  uint32_t CddbId = 0;
};

inline bool operator==(const TAccurateRipIds& a, const TAccurateRipIds& b) {
  return a.AudioTracks == b.AudioTracks && a.Id1 == b.Id1 && a.Id2 == b.Id2 && a.CddbId == b.CddbId;
}

// False for a TOC that is not usable or holds no audio track.
bool AccurateRipIdsOf(const TDiscTOC& toc, TAccurateRipIds& ids);

// "a/5/d/dBAR-012-0013bd5a-00b8d489-c60af50d.bin": three folders named by
// id 1's last three hex digits, the last first.
std::string AccurateRipRecordPath(const TAccurateRipIds& ids);
