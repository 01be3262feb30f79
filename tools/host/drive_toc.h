// The drive's own table of contents, read by the tool (not through the plug-in), and
// what it says about a track the user asked to play.
#pragma once

#include <string>

#include "device/toc.h"

// All zeros when the drive gives no TOC (no disc), which lists no track.
TDiscTOC ReadDriveToc(char letter);
// Why the track cannot be played from `seek_ms` in: not on the disc, a data track, or
// a start at or past its end; empty when it can.
std::string PlayRefusal(const TDiscTOC& toc, char letter, int track, int seek_ms);
