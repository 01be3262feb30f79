// The disc probe: makes the current disc (disc/current_disc.h) that of a
// track name's drive, reading its TOC through the drive's table only when the
// disc may have changed (its volume serial differs from the current one).
// Host's thread; silent.
#pragma once

#include <string_view>

#include "disc/win32/volume_serial.h"

// True when the current disc is now the one in the name's drive. False,
// silently, when the drive has no settings, does not open or the TOC read
// fails; the current disc is then left as it was. A disc whose serial is
// unknown (failed query, or 0) is read every time and leaves the serial 0.
bool ProbeDisc(std::string_view track_name);
