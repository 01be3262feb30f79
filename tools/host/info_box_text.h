// The text the plug-in's CD Info Box shows for a track: its size, length,
// format and flags from the disc's table of contents.
#pragma once

#include "win32/recording_host.h"

// Prints the track's name and title, then the Info Box lines. The TOC is the
// drive's own answer to the class driver's TOC request, read after the
// plug-in's GetFileInfo has looked at the disc; the virtual drive answers it
// when the tool's imports are behind the device bench. False when the TOC
// does not list the track.
bool PrintInfoBoxText(RecordingHost& host, char letter, int track);
