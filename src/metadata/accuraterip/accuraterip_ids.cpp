/*
 * Sums a disc's audio track starts and lead-out into two ids, then spells them as a path.
 */
#include "metadata/accuraterip/accuraterip_ids.h"

#include <cstdio>

#include "common/common.h"
#include "disc/disc_description.h"
#include "metadata/cddb/disc_id.h"

bool AccurateRipIdsOf(const TDiscTOC& toc, TAccurateRipIds& ids) {
  ids = {};
  TDiscDescription disc;
  if (!DescribeDisc(toc, disc)) return false;
  unsigned first = TocFirstTrack(toc);
  unsigned last = TocLastTrack(toc);
  unsigned audio_tracks = 0;
  for (unsigned track = first; track <= last; ++track) {
    if (IsDataTrack(toc, track)) continue;
    uint32_t start = static_cast<uint32_t>(TrackStartLBA(toc, track));
    ids.Id1 += start;
    // A start of 0 counts as 1, so track 1 still adds to the sum.
    ids.Id2 += (start > 0 ? start : 1) * track;
    ++audio_tracks;
  }
  const TTrackEntry* leadout_entry = TrackEntry(toc, last + 1);
  if (audio_tracks == 0 || !leadout_entry) return false;
  // Taking off the pregap puts the lead-out on the same scale as the track LBAs.
  uint32_t leadout = EntryFrames(*leadout_entry) - kPregapFrames;
  ids.Id1 += leadout;
  // Audio tracks 1 and 2 at 0 and 1000 with lead-out 5000 give 1 + 2000 + 15000 = 17001.
  ids.Id2 += leadout * (audio_tracks + 1);
  ids.AudioTracks = audio_tracks;
  ids.CddbId = CalcDiscID(disc);
  return true;
}

std::string AccurateRipRecordPath(const TAccurateRipIds& ids) {
  const std::string id1 = Hex8(ids.Id1);
  char tracks[8];
  std::snprintf(tracks, sizeof tracks, "%03u", ids.AudioTracks % 1000);
  return std::string(1, id1[7]) + "/" + id1[6] + "/" + id1[5] + "/dBAR-" + tracks + "-" + id1 + "-" +
         Hex8(ids.Id2) + "-" + Hex8(ids.CddbId) + ".bin";
}
