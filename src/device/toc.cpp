/*
 * Answers questions about a disc's tracks from its table of contents: which numbers exist, where a
 * track starts, how long it runs and whether two tables match. Lookups go through TrackEntry,
 * which turns a track number into an index; callers that want a real track ask IsTrackOnDisc
 * first, because TrackEntry also accepts the lead-out. Nothing is cached or modified, so the calls
 * can come in any order.
 */
#include "device/toc.h"

namespace {

bool IsTrackIndexable(uint32_t track) { return track >= 1 && track <= kMaxTracks; }

unsigned FirstEntryTrack(const TDiscTOC& toc) { return toc.FirstTrack == 0 ? 1 : toc.FirstTrack; }

}  // namespace

// A table with both numbers 0 passes, yet IsTrackOnDisc then refuses every number: the first
// counts as 1 and the last is 0.
bool IsUsableToc(const TDiscTOC& toc) {
  return toc.LastTrack <= kMaxTracks && toc.LastTrack >= toc.FirstTrack;
}

unsigned TocLastTrack(const TDiscTOC& toc) { return toc.LastTrack; }

unsigned TocFirstTrack(const TDiscTOC& toc) { return FirstEntryTrack(toc); }

bool IsTrackOnDisc(const TDiscTOC& toc, uint32_t track) {
  return IsTrackIndexable(track) && track >= FirstEntryTrack(toc) && track <= toc.LastTrack;
}

const TTrackEntry* TrackEntry(const TDiscTOC& toc, uint32_t track) {
  unsigned first = FirstEntryTrack(toc);
  // With both numbers 0, track 1 equals LastTrack + 1 but is not above first, so such a table has
  // no lead-out entry.
  bool lead_out = track == toc.LastTrack + 1u && track > first;
  // The fixed limit holds even for a table that IsUsableToc would refuse: the highest number let
  // through is 100, which with first 1 gives index 99, the last entry.
  if (track < first || track > kMaxTracks + 1u || (track > toc.LastTrack && !lead_out)) return nullptr;
  return &toc.TrackData[track - first];
}

namespace {

bool HasControlBit(const TDiscTOC& toc, uint32_t track, uint8_t bit) {
  const TTrackEntry* entry = IsTrackOnDisc(toc, track) ? TrackEntry(toc, track) : nullptr;
  return entry && (entry->AdrControl & bit) != 0;
}

}  // namespace

bool IsDataTrack(const TDiscTOC& toc, uint32_t track) { return HasControlBit(toc, track, kControlDataTrack); }

bool HasPreEmphasis(const TDiscTOC& toc, uint32_t track) { return HasControlBit(toc, track, kControlPreEmphasis); }

uint32_t MsfToFrames(uint8_t minute, uint8_t second, uint8_t frame) {
  return minute * 4500u + second * 75u + frame;
}

uint32_t EntryFrames(const TTrackEntry& entry) {
  return MsfToFrames(entry.Address[1], entry.Address[2], entry.Address[3]);
}

int32_t TrackStartLBA(const TDiscTOC& toc, uint32_t track) {
  const TTrackEntry* entry = IsTrackOnDisc(toc, track) ? TrackEntry(toc, track) : nullptr;
  if (!entry) return 0;
  // Signed, since an entry before 00:02:00 gives a negative address: 00:01:00 is 75 - 150 = -75.
  return static_cast<int32_t>(EntryFrames(*entry)) - static_cast<int32_t>(kPregapFrames);
}

uint32_t TrackLengthSectors(const TDiscTOC& toc, uint32_t track) {
  const TTrackEntry* entry = IsTrackOnDisc(toc, track) ? TrackEntry(toc, track) : nullptr;
  const TTrackEntry* next_entry = entry ? TrackEntry(toc, track + 1) : nullptr;
  if (!next_entry) return 0;
  uint32_t start = EntryFrames(*entry);
  uint32_t next = EntryFrames(*next_entry);
  // A damaged TOC must not turn into a track of four billion sectors.
  if (next < start) return 0;
  // On an enhanced CD the next entry is the data session's track: the audio
  // session's lead-out lies the session gap before it, and reading on would
  // play the gap.
  bool before_data_session = track + 1 == toc.LastTrack && !IsDataTrack(toc, track) && IsDataTrack(toc, track + 1);
  // With start 10000 and next 30000 the track has 20000 - 11400 = 8600 sectors. A distance shorter
  // than the gap is returned whole, as the unsigned subtraction would wrap.
  if (before_data_session && next - start >= kDataSessionGapFrames) return next - start - kDataSessionGapFrames;
  return next - start;
}

uint32_t FramesToMilliseconds(uint32_t sectors) {
  // Whole seconds are split off first because sectors * 1000 would overflow 32 bits above 4294967
  // sectors. 100 sectors give 1000 + 25000 / 75 = 1333.
  return (sectors / kSectorsPerSecond) * 1000u + ((sectors % kSectorsPerSecond) * 1000u) / kSectorsPerSecond;
}

bool SameTracks(const TDiscTOC& a, const TDiscTOC& b) {
  if (!IsUsableToc(a) || !IsUsableToc(b) || a.FirstTrack != b.FirstTrack || a.LastTrack != b.LastTrack) return false;
  // Tracks 1 to 12 give 12 - 1 + 2 = 13 entries.
  unsigned entries = a.LastTrack - FirstEntryTrack(a) + 2;  // the tracks and the lead-out
  for (unsigned i = 0; i < entries && i < 100; ++i) {
    const TTrackEntry& x = a.TrackData[i];
    const TTrackEntry& y = b.TrackData[i];
    if (x.AdrControl != y.AdrControl || x.TrackNumber != y.TrackNumber || EntryFrames(x) != EntryFrames(y))
      return false;
  }
  return true;
}
