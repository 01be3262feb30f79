// Play: starts one track of the disc on the host's output, with the drive's
// read options from the settings.
#pragma once

#include "disc/locator.h"
#include "host_api/host_records.h"

// Makes the name the current file and its track the one to play; false when
// the name names no track.
bool TakePlayRequest(const TTrackName& track);
// Plays the track TakePlayRequest took, with a copy of its drive's settings
// (config/win32/settings_holder.h): 0 when it plays, -2 (or the play setup's
// result) when it cannot be played.
int PlayTrack(In_Module& host, const TTrackName& track);
