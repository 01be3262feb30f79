// The command line of vantrel-host.
#pragma once

#include <string>

struct HostOptions {
  bool tour = false;  // no arguments: the record, the claims, and the demo disc
  bool help = false;
  bool list = false;
  bool forget = false;  // drop the disc's names kept in cdplayer.ini first
  int info_track = 0;  // 0: show no Info Box text
  int tags_track = 0;  // 0: print no extended file info
  int play_track = 0;  // 0: play nothing
  int rip_track = 0;   // 0: rip nothing
  std::string out_path;  // empty: TrackNN.wav in the current directory
  int seek_ms = 0;
  bool seek = false;
  std::string image_path;  // a CUE sheet served by the virtual drive
  bool demo = false;       // the generated demo disc in the virtual drive
  bool no_server = false;  // the demo without the CDDB test server: names from the disc
};

// False with a message when the arguments make no sense.
bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error);
const char* HostUsage();
