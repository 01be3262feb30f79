// What the CD Info Box shows and stores: the technical description of a track
// taken from the table of contents, and whether the names typed into the box
// are to be kept.
#pragma once

#include <string>

#include "device/toc.h"

constexpr const char* kNoDiscInformation = "No disc information";

// True when the TOC is usable and lists the track (1..99, not past its last
// track), or for track 0 when the disc has room before track 1 to hide one.
// A TOC never read is all zeros and lists no track.
bool InfoBoxHasTrack(const TDiscTOC& toc, unsigned track);

// The description lines, separated by a single LF: size, length, format and
// flags of an audio track; size, "CD-Data" and the copy flag of a data track.
// kNoDiscInformation when the TOC does not list the track. Track 0, hidden
// before track 1, is described as audio of track 1's kind. An audio track
// ripped and checked gets a last line "AccurateRip: " + rip_verdict.
std::string InfoBoxText(const TDiscTOC& toc, unsigned track, const std::string& rip_verdict = std::string());

struct InfoBoxNames {
  std::string title;   // the track's
  std::string artist;  // the disc's
  std::string album;
};

// Whether OK keeps the typed names. With names known (valid): when any of the
// three differs from the known one, letter case included. Without: when any
// of the three is not empty.
bool InfoBoxNamesToStore(bool valid, const InfoBoxNames& known, const InfoBoxNames& typed);
