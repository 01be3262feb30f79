// The command line of vantrel-host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A track option not given; 0 is a track, the one hidden before track 1.
constexpr int kNoTrack = -1;

struct HostOptions {
  bool tour = false;  // no arguments: the demo disc, its first track's Info Box text, and the track played
  bool help = false;
  bool verbose = false;  // also the module record and the names it claims
  bool list = false;
  bool forget = false;  // drop the disc's names kept in cdplayer.ini first
  int info_track = kNoTrack;
  int tags_track = kNoTrack;
  int art_track = 0;  // 0: write no cover (the disc's, so no track 0)
  int play_track = kNoTrack;
  int rip_track = kNoTrack;
  bool rip_all = false;  // every audio track, one file each (out_path: their folder)
  bool verify = false;   // the rips' AccurateRip checksums and the database's verdict
  std::string out_path;  // empty: TrackNN.wav in the current directory
  int seek_ms = 0;
  bool seek = false;
  std::string image_path;  // a CUE sheet served by the virtual drive
  bool demo = false;       // the generated demo disc in the virtual drive
  bool no_server = false;  // the demo without the CDDB test server: names from the disc
  bool read_offset_set = false;  // the plug-in's read offset for the run instead of the setting
  int read_offset = 0;
  bool drive_offset_set = false;  // the virtual drive returns its audio moved by this
  int drive_offset = 0;
  bool hidden_track = false;  // the demo disc hides a track before track 1
  bool show_offset = false;   // the drive's offset in AccurateRip's list
  bool find_offset = false;   // the drive's offset found from the disc
  bool secure = false;     // --rip reads the drive securely for the run
  // What the virtual drive gets wrong, without an error: sectors by LBA.
  std::vector<uint32_t> misread_once;
  std::vector<uint32_t> misread_always;
  bool no_c2 = false;  // the virtual drive gives no C2 error pointers
};

// What is wrong with the arguments: the message, and the option it is about
// (empty when it is about no single option), whose usage line applies.
struct HostOptionsMistake {
  std::string message;
  std::string option;
};

// False with the mistake when the arguments make no sense.
bool ParseHostOptions(int argc, char** argv, HostOptions& options, HostOptionsMistake& mistake);
// Every option with what it does (--help).
std::string HostUsage();
// The one usage line for an option ("usage: vantrel-host ..."); for an empty
// or unknown option, the line of the commands.
std::string UsageLine(const std::string& option);
