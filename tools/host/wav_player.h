// Plays one track through the plug-in into a WAV file, with a progress bar on
// stderr: the host's side of playback, from Play to the end-of-track message.
#pragma once

#include "wav_output.h"
#include "win32/recording_host.h"

struct PlayRequest : TrackToWav {
  bool seek = false;
  int seek_ms = 0;
};

// True when the track played to its end and the file was written.
bool PlayToWav(RecordingHost& host, In_Module& module, const PlayRequest& request);
