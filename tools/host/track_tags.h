// A track's extended file info as a host that reads tags gets it: every field
// through the plug-in's wide (UTF-16) export.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "win32/recording_host.h"

// Prints "  field  value" for each field the plug-in answers for the track;
// a value of several lines goes on indented lines. With title_wait_ms, waits
// that long for the host's title-refresh message when the names are not there
// yet (a lookup on the network). The caller has checked that the disc holds
// the track; false when the plug-in lacks the export or answers nothing.
bool PrintTrackTags(RecordingHost& host, HMODULE plugin, char letter, int track, DWORD title_wait_ms);
// The value of one field, or empty when the plug-in answers none; file: the
// track's name (D:\Track01.cda) in UTF-8.
std::optional<std::string> TrackField(HMODULE plugin, const std::string& file, const char* field);
std::optional<std::string> TrackField(HMODULE plugin, char letter, int track, const char* field);
// Prints the value of one field on a line of its own; nothing when the
// plug-in answers none.
void PrintTrackField(HMODULE plugin, char letter, int track, const char* field);
