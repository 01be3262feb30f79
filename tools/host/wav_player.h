// Plays one track through the plug-in into a WAV file, with a progress bar on
// stderr: the host's side of playback, from Play to the end-of-track message.
#pragma once

#include <string>

#include "win32/recording_host.h"

struct PlayRequest {
  std::string track_name;  // e.g. D:\Track01.cda
  std::string wav_path;    // in the ANSI code page, as the command line gave it
  std::string title;       // UTF-8, for the line that says what is played
  int length_ms = 0;
  bool seek = false;
  int seek_ms = 0;
};

// True when the track played to its end and the file was written.
bool PlayToWav(RecordingHost& host, In_Module& module, const PlayRequest& request);
