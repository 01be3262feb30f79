// Rips one track into a WAV file through the plug-in's extended read, the way
// a player's CD ripper or converter reads it (not the playback path), with a
// progress bar on stderr. Ctrl+C sets the read's kill switch.
#pragma once

#include <windows.h>

#include "disc/accuraterip_checksum.h"
#include "wav_output.h"

struct RipRequest : TrackToWav {
  // Where the track stands among the disc's audio tracks, for AccurateRip's
  // checksums, which leave out the ends of the disc.
  bool first_audio_track = false;
  bool last_audio_track = false;
};

// True when the whole track went into the file. A track that does not open,
// a sector that cannot be read or a stop leaves no file behind. sums: the
// AccurateRip checksums of what was written.
bool RipToWav(HMODULE plugin, const RipRequest& request, TAccurateRipSums& sums);
