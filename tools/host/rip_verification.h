// What --verify prints after the rips: each track's AccurateRip checksums,
// the read offset they were taken with, and the database's verdict on them.
#pragma once

#include <vector>

#include "device/toc.h"
#include "disc/accuraterip_checksum.h"
#include "metadata/accuraterip/win32/accuraterip_lookup.h"

struct RippedTrack {
  int track = 0;
  TAccurateRipSums sums;
};

// The AccurateRip database as the settings beside the tool name it.
TAccurateRipService ToolAccurateRipService();

// Asks the database (the AccurateRipAddress setting beside the tool) for the
// disc and prints a line per track; true only when every track is accurate.
bool ReportVerification(const TDiscTOC& toc, const std::vector<RippedTrack>& tracks, int read_offset);
