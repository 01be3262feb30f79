// Rips one track into a WAV file through the plug-in's extended read, the way
// a player's CD ripper or converter reads it (not the playback path), with a
// progress bar on stderr. Ctrl+C sets the read's kill switch.
#pragma once

#include <windows.h>

#include <string>

struct RipRequest {
  std::string track_name;  // e.g. D:\Track01.cda
  std::string wav_path;    // in the ANSI code page, as the command line gave it
  std::string title;       // UTF-8, for the line that says what is ripped
  int length_ms = 0;
};

// True when the whole track went into the file. A track that does not open,
// a sector that cannot be read or a stop leaves no file behind.
bool RipToWav(HMODULE plugin, const RipRequest& request);
