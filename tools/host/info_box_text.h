// The text the plug-in's CD Info Box shows for a track: its size, length,
// format and flags from the disc's table of contents, and once the track was
// ripped, AccurateRip's verdict and how the rip read the disc.
#pragma once

#include <windows.h>

#include "device/toc.h"
#include "win32/recording_host.h"

// Prints the track's name and title, then the Info Box lines. The TOC is the
// drive's own (drive_toc.h), read after the plug-in's GetFileInfo has looked
// at the disc; the caller has checked that it lists the track.
void PrintInfoBoxText(RecordingHost& host, HMODULE plugin, char letter, int track, const TDiscTOC& toc);
