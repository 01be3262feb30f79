#include "disc/disc_description.h"

#include "disc/musicbrainz_disc_id.h"

bool DescribeDisc(const TDiscTOC& toc, TDiscDescription& disc) {
  disc.TrackCount = 0;
  disc.DiscLength = 0;
  disc.MusicBrainzId.clear();
  disc.MusicBrainzToc.clear();
  disc.FirstTrack = 1;
  disc.AudioTrackCount = 0;
  for (unsigned i = 1; i <= kMaxDiscEntries; ++i) disc.TrackOffsets[i] = -1;
  if (!IsUsableToc(toc)) return false;
  // CDDB counts the tracks the TOC lists, in their order, whatever number the
  // first one has: a pressing that begins at track 2 has no track 1 to count.
  unsigned first = TocFirstTrack(toc);
  unsigned count = toc.LastTrack >= first ? toc.LastTrack - first + 1 : 0;
  disc.TrackCount = static_cast<uint8_t>(count);
  disc.FirstTrack = static_cast<uint8_t>(first);
  for (unsigned i = 1; i <= count; ++i) disc.TrackOffsets[i] = TrackStartLBA(toc, first + i - 1);
  // Lead-out seconds minus first-track seconds, each truncated on its own:
  // the disc length that CDDB servers build their identifiers from.
  uint32_t first_seconds = EntryFrames(toc.TrackData[0]) / kSectorsPerSecond;
  uint32_t leadout_seconds = EntryFrames(toc.TrackData[count]) / kSectorsPerSecond;
  disc.DiscLength = static_cast<uint16_t>(leadout_seconds - first_seconds);
  TMusicBrainzToc musicbrainz;
  if (MusicBrainzTocOf(toc, musicbrainz)) {
    disc.MusicBrainzId = MusicBrainzDiscId(musicbrainz);
    disc.MusicBrainzToc = MusicBrainzTocText(musicbrainz);
    disc.FirstTrack = static_cast<uint8_t>(musicbrainz.FirstTrack);
    disc.AudioTrackCount = static_cast<uint8_t>(musicbrainz.LastTrack - musicbrainz.FirstTrack + 1);
  }
  return true;
}
