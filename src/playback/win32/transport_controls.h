// The transport controls of the playing track, for the host's callbacks. They
// run on the host's main thread while the reader thread may be running; Stop
// is the one place where a track's thread, buffer and device are released.
#pragma once

#include "host_api/host_records.h"

void PausePlayback(In_Module& host);
void UnPausePlayback(In_Module& host);
bool IsPlaybackPaused();
// Ends the track, if one plays, and closes the host's output.
void StopPlayback(In_Module& host);
// The playing track's length.
int PlaybackLengthMs();
// Moves the playing track to time_ms (from its start).
void SeekPlayback(In_Module& host, int time_ms);
