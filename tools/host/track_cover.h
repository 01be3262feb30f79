// vantrel-host --art: the cover of a track's disc as a player gets it, from
// the album-art provider the plug-in registered with the host, written to a
// file; or why there is none.
#pragma once

#include <windows.h>

#include <string>

#include "win32/recording_host.h"

// Asks for the track's cover, waiting for the names for up to title_wait_ms
// and then for the cover itself for up to cover_wait_ms while one may still
// arrive; writes it to out_path (empty: CoverNN.jpg or .png) and says its
// size and type. False, saying
// why, when there is none or the file cannot be written.
bool WriteTrackCover(RecordingHost& host, char letter, int track, const std::string& out_path, DWORD title_wait_ms,
                     DWORD cover_wait_ms);
