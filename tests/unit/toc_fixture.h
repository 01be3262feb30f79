// Builds a TOC as a drive returns it from track starts in frames (LBA + 150).
#pragma once

#include <cstdint>
#include <vector>

#include "device/toc.h"

inline void SetEntryFrames(TTrackEntry& entry, uint32_t frames) {
  entry.Address[0] = 0;
  entry.Address[1] = static_cast<uint8_t>(frames / 4500);
  entry.Address[2] = static_cast<uint8_t>(frames / 75 % 60);
  entry.Address[3] = static_cast<uint8_t>(frames % 75);
}

// Tracks numbered from 1; the tracks listed in data_tracks get the data bit.
inline TDiscTOC TocFromFrames(const std::vector<uint32_t>& starts, uint32_t leadout,
                              const std::vector<unsigned>& data_tracks = {}) {
  TDiscTOC toc{};
  toc.FirstTrack = 1;
  toc.LastTrack = static_cast<uint8_t>(starts.size());
  for (size_t i = 0; i <= starts.size() && i < 100; ++i) {
    TTrackEntry& entry = toc.TrackData[i];
    bool is_leadout = i == starts.size();
    entry.AdrControl = 0x10;
    entry.TrackNumber = is_leadout ? kLeadOutTrackNumber : static_cast<uint8_t>(i + 1);
    SetEntryFrames(entry, is_leadout ? leadout : starts[i]);
  }
  for (unsigned track : data_tracks) toc.TrackData[track - 1].AdrControl |= kControlDataTrack;
  return toc;
}
