// The playlist view of a drive: every track's title and length as the plug-in
// gives them to a player that titles its entries in Unicode.
#pragma once

#include <windows.h>

#include <string>

#include "win32/recording_host.h"

// Name of track n on drive letter, as the system's CD file system shows it.
std::string TrackFileName(char letter, int track);
// The track's playlist title in UTF-8 and its length. With names known, the
// title is built from the plug-in's template (TitleFormat) over the names of
// its wide extended file info, so that no name passes the ANSI code page;
// without, it is the plug-in's own title ("CD Track 1").
std::string TrackTitle(RecordingHost& host, HMODULE plugin, char letter, int track, int& length_ms);
// Whether the plug-in finds a track hidden before track 1 on the disc (track 0).
bool HasHiddenTrack(RecordingHost& host, char letter);
// Prints the drive's tracks; false when the plug-in lists none. When the
// first title is the plain track title, waits up to title_wait_ms for the
// plug-in's title-refresh request (its disc lookup) before asking for the rest.
bool ListTracks(RecordingHost& host, HMODULE plugin, char letter, DWORD title_wait_ms);
