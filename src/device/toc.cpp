#include "device/toc.h"

namespace {

bool IsTrackIndexable(uint32_t track) { return track >= 1 && track <= kMaxTracks; }

}  // namespace

bool IsUsableToc(const TDiscTOC& toc) {
  return toc.LastTrack <= kMaxTracks && toc.LastTrack >= toc.FirstTrack;
}

unsigned TocTrackCount(const TDiscTOC& toc) { return toc.LastTrack; }

bool IsTrackOnDisc(const TDiscTOC& toc, uint32_t track) {
  return IsTrackIndexable(track) && track <= toc.LastTrack;
}

bool IsDataTrack(const TDiscTOC& toc, uint32_t track) {
  if (!IsTrackIndexable(track)) return false;
  return (toc.TrackData[track - 1].AdrControl & kControlDataTrack) != 0;
}

uint32_t MsfToFrames(uint8_t minute, uint8_t second, uint8_t frame) {
  return minute * 4500u + second * 75u + frame;
}

uint32_t EntryFrames(const TTrackEntry& entry) {
  return MsfToFrames(entry.Address[1], entry.Address[2], entry.Address[3]);
}

int32_t TrackStartLBA(const TDiscTOC& toc, uint32_t track) {
  if (!IsTrackIndexable(track)) return 0;
  return static_cast<int32_t>(EntryFrames(toc.TrackData[track - 1])) -
         static_cast<int32_t>(kPregapFrames);
}

uint32_t TrackLengthSectors(const TDiscTOC& toc, uint32_t track) {
  if (!IsTrackIndexable(track)) return 0;
  uint32_t start = EntryFrames(toc.TrackData[track - 1]);
  uint32_t next = EntryFrames(toc.TrackData[track]);
  // A damaged TOC must not turn into a track of four billion sectors.
  return next >= start ? next - start : 0;
}

uint32_t FramesToMilliseconds(uint32_t sectors) {
  return (sectors / kSectorsPerSecond) * 1000u + ((sectors % kSectorsPerSecond) * 1000u) / kSectorsPerSecond;
}
