// The disc probe: makes the shared table of contents current for the disc in
// a track name's drive, reading it through the drive's interface only when
// the disc may have changed (its volume serial differs from TocSerial).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The volume serial of the disc in a drive ("D:"); 0 stands for "unknown": a
// failed query (no disc, no file system), or a disc that reports 0.
uint32_t VolumeSerial(const std::string& drive);

// True when PlaybackState.TocBuffer now holds the TOC of the disc in the
// name's drive. False, silently, when the drive has no settings, the device
// does not open or the TOC read fails; TocBuffer and TocSerial are then left
// as they were. A disc whose serial is unknown (failed query, or 0) is read
// every time and leaves TocSerial 0.
bool ProbeDisc(std::string_view track_name);
