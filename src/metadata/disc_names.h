// The names found for a disc (its description from the TOC is the disc
// part's). Kept apart from the disc-information object so that a lookup can
// build a result on its own and hand it over whole.
#pragma once

#include <string>

#include "disc/disc_description.h"

struct TDiscNames {
  std::string Artist;
  std::string Album;
  std::string TrackTitles[kMaxDiscEntries + 1];  // title of track n at index n
  // Artist of track n when it is not the disc's (a compilation); empty otherwise.
  std::string TrackArtists[kMaxDiscEntries + 1];
  bool Valid = false;
};
