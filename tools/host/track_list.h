// The playlist view of a drive: every track's title and length as the plug-in
// gives them to a player.
#pragma once

#include <string>

#include "win32/recording_host.h"

// Name of track n on drive letter, as the system's CD file system shows it.
std::string TrackFileName(char letter, int track);
// Prints the drive's tracks; false when the plug-in finds no disc there. When
// the first title is the plain track title, waits up to title_wait_ms for the
// plug-in's title-refresh request (its disc lookup) before asking for the rest.
bool ListTracks(RecordingHost& host, char letter, DWORD title_wait_ms);
// "m:ss" of a length in milliseconds.
std::string MinutesSeconds(int ms);
