// Track names: .cda track files and the cd:// and cda:// locators. Purely
// textual; nothing here touches a drive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Drive name such as "D:" (upper case), or empty when the name carries none.
std::string DriveOfFile(std::string_view name);
// The first decimal digit run of the name; 0 when there is none or it does not
// fit in 32 bits.
uint32_t TrackOfFile(std::string_view name);
// A track name as the host handed it in, parsed once where it enters: the
// parts below take its drive and track from here.
struct TTrackName {
  std::string file;   // the name itself
  std::string drive;  // DriveOfFile
  uint32_t track = 0;  // TrackOfFile
  // The name's number is 0 (Track00.cda, cda://D,0): the track hidden in
  // track 1's pregap, which some discs have (disc/hidden_track.h).
  bool hidden_track = false;
};
TTrackName ParseTrackName(std::string_view name);

// True when the plug-in claims the name (the host callback answers -1 then).
bool ClaimsFile(std::string_view name);
