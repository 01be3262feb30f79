#include "host_options.h"

#include <cstring>

#include "common/common.h"

namespace {

bool ReadNumber(const char* option, const char* text, int low, int high, int& value,
                std::string& error) {
  int32_t number = 0;
  if (!text || !ParseInt32(text, number) || number < low || number > high) {
    error = std::string(option) + " wants a number from " + std::to_string(low) + " to " +
            std::to_string(high);
    return false;
  }
  value = number;
  return true;
}

bool ReadFileName(const char* option, const char* text, std::string& value, std::string& error) {
  if (!text || !*text) {
    error = std::string(option) + " wants a file name";
    return false;
  }
  value = text;
  return true;
}

}  // namespace

const char* HostUsage() {
  return "usage: vantrel-host [--demo [--no-server] | --image disc.cue] [--forget] [--list] [--info N] [--tags N]"
         " [--play N [--out file.wav] [--seek ms] | --rip N [--out file.wav]]\n"
         "  (no arguments)  show the module record and play the demo disc's first track\n"
         "  --demo          serve a generated demo disc from a virtual drive\n"
         "  --no-server     the demo without its CDDB test server: names from the disc's CD-Text\n"
         "  --image F.cue   serve a CUE/BIN disc image from a virtual drive\n"
         "                  (neither: the machine's own CD drives)\n"
         "  --forget        forget the disc's names kept in cdplayer.ini: they are looked up again\n"
         "  --list          list the tracks with their titles and lengths\n"
         "  --info N        show the CD Info Box text of track N\n"
         "  --tags N        print every field of track N's extended file info, in UTF-8\n"
         "  --play N        play track N into a WAV file (default TrackNN.wav)\n"
         "  --rip N         rip track N into a WAV file through the extended read, as a\n"
         "                  player's ripper does: the disc's exact samples, or no file\n"
         "  --out F.wav     the WAV file to write\n"
         "  --seek ms       start playing this far into the track\n"
         "exit status: 0 done, 1 failed (no drive or disc, no such track, ...), 2 bad arguments\n";
}

bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error) {
  options = HostOptions{};
  if (argc <= 1) {
    options.tour = true;
    return true;
  }
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      options.help = true;
    } else if (std::strcmp(arg, "--list") == 0) {
      options.list = true;
    } else if (std::strcmp(arg, "--forget") == 0) {
      options.forget = true;
    } else if (std::strcmp(arg, "--demo") == 0) {
      options.demo = true;
    } else if (std::strcmp(arg, "--no-server") == 0) {
      options.no_server = true;
    } else if (std::strcmp(arg, "--info") == 0) {
      if (!ReadNumber(arg, value, 1, 99, options.info_track, error)) return false;
      ++i;
    } else if (std::strcmp(arg, "--tags") == 0) {
      if (!ReadNumber(arg, value, 1, 99, options.tags_track, error)) return false;
      ++i;
    } else if (std::strcmp(arg, "--play") == 0) {
      if (!ReadNumber(arg, value, 1, 99, options.play_track, error)) return false;
      ++i;
    } else if (std::strcmp(arg, "--rip") == 0) {
      if (!ReadNumber(arg, value, 1, 99, options.rip_track, error)) return false;
      ++i;
    } else if (std::strcmp(arg, "--seek") == 0) {
      if (!ReadNumber(arg, value, 0, 0x7FFFFFFF, options.seek_ms, error)) return false;
      options.seek = true;
      ++i;
    } else if (std::strcmp(arg, "--out") == 0) {
      if (!ReadFileName(arg, value, options.out_path, error)) return false;
      ++i;
    } else if (std::strcmp(arg, "--image") == 0) {
      if (!ReadFileName(arg, value, options.image_path, error)) return false;
      ++i;
    } else {
      error = std::string("unknown argument ") + arg;
      return false;
    }
  }
  if (options.no_server && !options.demo) {
    error = "--no-server goes with --demo";
    return false;
  }
  if (options.demo && !options.image_path.empty()) {
    error = "--demo and --image exclude each other";
    return false;
  }
  if (options.play_track && options.rip_track) {
    error = "--play and --rip exclude each other";
    return false;
  }
  if (!options.play_track && options.seek) {
    error = "--seek needs --play";
    return false;
  }
  if (!options.play_track && !options.rip_track && !options.out_path.empty()) {
    error = "--out needs --play or --rip";
    return false;
  }
  if (!options.help && !options.forget && !options.list && !options.info_track && !options.tags_track &&
      !options.play_track && !options.rip_track) {
    error = "nothing to do: give --forget, --list, --info, --tags, --play or --rip";
    return false;
  }
  return true;
}
