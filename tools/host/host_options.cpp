/*
 * Turns the argument vector into a HostOptions, or into a HostOptionsMistake for the first thing
 * found wrong. ParseHostOptions walks the arguments once from left to right, the Read helpers
 * checking each value, and then tests how the options combine, so those rules hold in whatever
 * order the options came. The option table feeds the texts alone: HostUsage prints its rows, and
 * UsageLine looks up the row that a mistake's option names. What is accepted is decided by the
 * parser's chain of comparisons, so a row and its branch have to be kept in step.
 */
#include "host_options.h"

#include <cstring>

#include "common/common.h"
#include "device/toc.h"

namespace {

// One row per option: how --help names it, the usage line shown when it is
// used wrongly, and what it does. A new option is a new row.
struct OptionUsage {
  // The bare option without its value: UsageLine compares it whole with a mistake's option.
  const char* option;
  // The left column of --help, with a placeholder for the value where there is one.
  const char* shown;
  // Printed straight after kUsageStart, so it holds no program name.
  const char* usage;
  const char* help;  // "\n" starts an indented line
};

// --help lists the rows in this order.
const OptionUsage kOptionUsages[] = {
    {"--demo", "--demo", "--demo [--no-server] --list", "serve a generated demo disc from a virtual drive"},
    {"--no-server", "--no-server", "--demo --no-server --list",
     "the demo without its CDDB test server: names from the disc's CD-Text"},
    {"--image", "--image F.cue", "--image F.cue --list",
     "serve a CUE/BIN disc image from a virtual drive\n(neither: the machine's own CD drives)"},
    {"--forget", "--forget", "--forget [--list]", "forget the disc's names kept in cdplayer.ini: they are looked up again"},
    {"--list", "--list", "--list", "list the tracks with their titles and lengths"},
    {"--info", "--info N", "--info N", "show the CD Info Box text of track N"},
    {"--tags", "--tags N", "--tags N", "print every field of track N's extended file info"},
    {"--art", "--art N", "--art N [--out F.jpg]",
     "write the cover of track N's disc, as the player's album art gets\nit (default CoverNN.jpg or .png), or say why there is none"},
    {"--play", "--play N", "--play N [--out F.wav] [--seek ms]", "play track N into a WAV file (default TrackNN.wav)"},
    {"--rip", "--rip N", "--rip N|all [--out F.wav|DIR] [--verify]",
     "rip track N into a WAV file through the extended read, as a\nplayer's ripper does: the disc's exact samples, or no file;\n"
     "--rip all: every audio track, TrackNN.wav each"},
    {"--verify", "--verify", "--rip N|all --verify",
     "print each rip's AccurateRip checksums and the database's verdict\n(exit status 2 unless every track is accurate)"},
    {"--out", "--out F.wav", "--play N --out F.wav | --rip N --out F.wav | --rip all --out DIR | --art N --out F.jpg",
     "the WAV file (or the cover) to write; with --rip all, the folder"},
    {"--read-offset", "--read-offset N", "--read-offset N --rip N",
     "correct the drive's read offset by N samples for this run"},
    {"--offset", "--offset", "--offset", "print the drive's read offset from AccurateRip's list of drives"},
    {"--find-offset", "--find-offset", "--find-offset",
     "find the drive's read offset from the disc in it, if AccurateRip knows it"},
    {"--drive-offset", "--drive-offset N", "--image F.cue --drive-offset N --rip N",
     "the virtual drive returns its audio N samples late, as a real drive\nwith that read offset does"},
    {"--hidden-track", "--hidden-track", "--demo --hidden-track --list",
     "the demo disc hides a track in the pregap before track 1: track 0,\nwhich --play, --rip, --info and --tags take"},
    {"--secure", "--secure", "--rip N --secure",
     "rip securely: only samples two reads of the disc agreed on\n(C2 error pointers where the drive gives them)"},
    {"--misread-once", "--misread-once L,..", "--rip N --misread-once LBA[,LBA...]",
     "the virtual drive reads these sectors wrong, without an error,\nthe first time each is read"},
    {"--misread-always", "--misread-always L,..", "--rip N --misread-always LBA[,LBA...]",
     "the virtual drive reads these sectors wrong every time, without an error"},
    {"--no-c2", "--no-c2", "--rip N --secure --no-c2",
     "the virtual drive gives no C2 error pointers (by default they flag its misreads)"},
    {"--seek", "--seek ms", "--play N --seek ms", "start playing this far into the track"},
    {"--verbose", "--verbose", "--verbose --list", "also show the module record and the track names it claims"},
    {"--help", "--help", "--help", "show this list"},
};

// Ends in a space because a row's usage is appended to it directly.
constexpr char kUsageStart[] = "usage: vantrel-host [--demo | --image F.cue] ";

// The text is the argument after the option, null when the option came last. Null, text that does
// not parse and a number outside the range (both ends allowed) all give the same message, and
// value is written only on success.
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

// Sectors as "150,2000,2001": numbers from 0 to the last sector of a
// 100-minute disc.
bool ReadSectorList(const char* option, const char* text, std::vector<uint32_t>& sectors, std::string& error) {
  // 100 minutes of 60 seconds of 75 sectors make 450000 sectors, so the last one, counted from 0,
  // is 449999.
  constexpr int32_t kLastSector = 100 * 60 * 75 - 1;
  // Set before anything is checked, so that each early return below carries it; the successful end
  // clears it again.
  error = std::string(option) + " wants sector numbers (LBA, 0 to " + std::to_string(kLastSector) +
          ") separated by commas";
  if (!text || !*text) return false;
  std::string list = text;
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    // For "150,2000" the first comma is at 3, so the piece is "150" and start moves to 4; no comma
    // follows, so the next piece is the rest, "2000", and the loop ends.
    std::string piece = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int32_t number = 0;
    // Pieces before a bad one are already in sectors by now; the parser gives up on this failure,
    // so its caller must not use them.
    if (!ParseInt32(piece, number) || number < 0 || number > kLastSector) return false;
    // Appended, not replaced: giving the option twice collects both lists, and a repeated sector
    // is kept twice.
    sectors.push_back(static_cast<uint32_t>(number));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  error.clear();
  return true;
}

// An empty argument is refused as well as a missing one, since an empty path in HostOptions means
// that the option was not given.
bool ReadFileName(const char* option, const char* text, std::string& value, std::string& error) {
  if (!text || !*text) {
    error = std::string(option) + " wants a file name";
    return false;
  }
  value = text;
  return true;
}

}  // namespace

// The synopsis at the top is written out by hand, so a new option has to be added there too; the
// list below it comes from the table.
std::string HostUsage() {
  std::string text =
      "usage: vantrel-host [--demo [--no-server] [--hidden-track] | --image F.cue] [--forget] [--list] [--info N]\n"
      "                    [--tags N] [--art N] [--offset] [--find-offset] [--verbose]\n"
      "                    [--play N [--out F.wav] [--seek ms] |\n"
      "                     --rip N|all [--out F.wav|DIR] [--read-offset N] [--secure] [--verify]]\n"
      "                    [--drive-offset N] [--misread-once LBA,...] [--misread-always LBA,...] [--no-c2]\n"
      "  (no arguments)  show the demo disc and play its first track into demo.wav\n";
  for (const OptionUsage& row : kOptionUsages) {
    const std::string shown = row.shown;
    // Pads the left column to 16 characters: "--demo" has 6 and gets 10 spaces. A name of 16 or
    // more gets a single space, and the size test also keeps the unsigned subtraction from
    // wrapping round.
    text += "  " + shown + std::string(shown.size() < 16 ? 16 - shown.size() : 1, ' ');
    // Continued lines are indented by 18, the two leading spaces plus the 16 of the column, so
    // they line up under the first.
    for (const char* c = row.help; *c; ++c) text += *c == '\n' ? "\n" + std::string(18, ' ') : std::string(1, *c);
    text += "\n";
  }
  return text + "exit status: 0 done, 1 failed (no drive or disc, no such track, ...), 2 bad arguments, or\n"
              "             rips that AccurateRip did not find accurate (--verify)\n";
}

std::string UsageLine(const std::string& option) {
  for (const OptionUsage& row : kOptionUsages)
    if (option == row.option) return kUsageStart + std::string(row.usage);
  // Mistakes about no single option carry an empty name, which matches no row and ends up here.
  return kUsageStart + std::string("--list | --info N | --tags N | --play N | --rip N");
}

// Both results are reset first, so the caller may pass used ones. On false, options holds whatever
// was read before the mistake and is not to be acted on.
bool ParseHostOptions(int argc, char** argv, HostOptions& options, HostOptionsMistake& mistake) {
  options = HostOptions{};
  mistake = HostOptionsMistake{};
  // Just the program's name. Returning here matters: with no command set, the check for nothing to
  // do would refuse the tour.
  if (argc <= 1) {
    options.tour = true;
    return true;
  }
  // Returns false itself, so that a branch can record the mistake and leave in one statement.
  auto wrong = [&mistake](const std::string& option, const std::string& message) {
    mistake.option = option;
    mistake.message = message;
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Null after the last argument. A branch that takes a value must also step i over it, or the
    // loop would read the value as the next option.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    std::string error;
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      // Parsing goes on after --help, so an unknown argument or a bad combination beside it is
      // still a mistake.
      options.help = true;
    } else if (std::strcmp(arg, "--list") == 0) {
      options.list = true;
    } else if (std::strcmp(arg, "--forget") == 0) {
      options.forget = true;
    } else if (std::strcmp(arg, "--verbose") == 0) {
      options.verbose = true;
    } else if (std::strcmp(arg, "--demo") == 0) {
      options.demo = true;
    } else if (std::strcmp(arg, "--no-server") == 0) {
      options.no_server = true;
    } else if (std::strcmp(arg, "--secure") == 0) {
      options.secure = true;
    } else if (std::strcmp(arg, "--no-c2") == 0) {
      options.no_c2 = true;
    } else if (std::strcmp(arg, "--misread-once") == 0) {
      if (!ReadSectorList(arg, value, options.misread_once, error)) return wrong(arg, error);
      ++i;
    } else if (std::strcmp(arg, "--misread-always") == 0) {
      if (!ReadSectorList(arg, value, options.misread_always, error)) return wrong(arg, error);
      ++i;
    } else if (std::strcmp(arg, "--info") == 0) {
      if (!ReadNumber(arg, value, 0, 99, options.info_track, error)) return wrong(arg, error);
      ++i;
    } else if (std::strcmp(arg, "--tags") == 0) {
      if (!ReadNumber(arg, value, 0, 99, options.tags_track, error)) return wrong(arg, error);
      ++i;
    } else if (std::strcmp(arg, "--art") == 0) {
      // Starts at 1 because 0 in art_track means that no cover was asked for, and the checks below
      // test it as a plain true or false.
      if (!ReadNumber(arg, value, 1, 99, options.art_track, error)) return wrong(arg, error);
      ++i;
    } else if (std::strcmp(arg, "--play") == 0) {
      if (!ReadNumber(arg, value, 0, 99, options.play_track, error)) return wrong(arg, error);
      ++i;
    } else if (std::strcmp(arg, "--rip") == 0) {
      // The word is tried before the number, and the number's own message is replaced because it
      // would not mention "all".
      if (value && std::strcmp(value, "all") == 0)
        options.rip_all = true;
      else if (!ReadNumber(arg, value, 0, 99, options.rip_track, error))
        return wrong(arg, "--rip wants a track number from 0 to 99, or all");
      ++i;
    } else if (std::strcmp(arg, "--verify") == 0) {
      options.verify = true;
    } else if (std::strcmp(arg, "--offset") == 0) {
      options.show_offset = true;
    } else if (std::strcmp(arg, "--find-offset") == 0) {
      options.find_offset = true;
    } else if (std::strcmp(arg, "--hidden-track") == 0) {
      options.hidden_track = true;
    } else if (std::strcmp(arg, "--read-offset") == 0 || std::strcmp(arg, "--drive-offset") == 0) {
      // The two options share range and parsing; this picks which pair of fields is filled. The
      // separate set flags are needed because 0 is a valid offset and also the default.
      const bool read = std::strcmp(arg, "--read-offset") == 0;
      if (!ReadNumber(arg, value, -kMaxReadOffset, kMaxReadOffset, read ? options.read_offset : options.drive_offset,
                      error))
        return wrong(arg, error);
      (read ? options.read_offset_set : options.drive_offset_set) = true;
      ++i;
    } else if (std::strcmp(arg, "--seek") == 0) {
      if (!ReadNumber(arg, value, 0, 0x7FFFFFFF, options.seek_ms, error)) return wrong(arg, error);
      // --seek 0 leaves seek_ms at its default, so this flag is what shows that the option was
      // given.
      options.seek = true;
      ++i;
    } else if (std::strcmp(arg, "--out") == 0) {
      if (!ReadFileName(arg, value, options.out_path, error)) return wrong(arg, error);
      ++i;
    } else if (std::strcmp(arg, "--image") == 0) {
      if (!ReadFileName(arg, value, options.image_path, error)) return wrong(arg, error);
      ++i;
    } else {
      // Also reached by a stray word, such as a file name without --image before it.
      return wrong("", std::string("unknown argument ") + arg + ": vantrel-host --help lists the options");
    }
  }
  // From here on the whole command line is known. The first rule broken is the one reported, so
  // the order of these checks chooses the message.
  if (options.no_server && !options.demo) return wrong("--no-server", "--no-server goes with --demo");
  if (options.demo && !options.image_path.empty()) return wrong("--image", "--demo and --image exclude each other");
  // Compared with kNoTrack and not with 0, since --rip 0 is a valid request; either form of --rip
  // counts.
  const bool rips = options.rip_track != kNoTrack || options.rip_all;
  if (options.play_track != kNoTrack && rips) return wrong("--rip", "--play and --rip exclude each other");
  if (options.verify && !rips) return wrong("--verify", "--verify needs --rip");
  if ((options.drive_offset_set || options.hidden_track) && !options.demo && options.image_path.empty())
    return wrong(options.hidden_track ? "--hidden-track" : "--drive-offset",
                 "the virtual drive's options go with --demo or --image");
  // Gets --hidden-track with --image; with neither --demo nor --image the check above has already
  // refused it.
  if (options.hidden_track && !options.demo) return wrong("--hidden-track", "--hidden-track goes with --demo");
  if (options.play_track == kNoTrack && options.seek) return wrong("--seek", "--seek needs --play");
  if (options.secure && !rips) return wrong("--secure", "--secure needs --rip");
  const bool virtual_drive = options.demo || !options.image_path.empty();
  if (!options.misread_once.empty() && !virtual_drive)
    return wrong("--misread-once", "--misread-once needs --demo or --image: only the virtual drive misreads");
  if (!options.misread_always.empty() && !virtual_drive)
    return wrong("--misread-always", "--misread-always needs --demo or --image: only the virtual drive misreads");
  if (options.no_c2 && !virtual_drive) return wrong("--no-c2", "--no-c2 needs --demo or --image");
  // --info 3 --out x.wav stops here, as --info writes no file.
  if (options.play_track == kNoTrack && !rips && !options.art_track && !options.out_path.empty())
    return wrong("--out", "--out needs --play, --rip or --art");
  // Without --out the combination is allowed, as the cover and the WAV file then get their own
  // default names.
  if (options.art_track && (options.play_track != kNoTrack || rips) && !options.out_path.empty())
    return wrong("--out", "--out names one file: give --art apart from --play and --rip");
  // Options that only change how a command runs do not count: --demo --verbose passes the checks
  // above and is refused here, while --demo --list goes through. --help and --forget are enough
  // alone.
  if (!options.help && !options.forget && !options.list && options.info_track == kNoTrack &&
      options.tags_track == kNoTrack && options.play_track == kNoTrack && !rips && !options.art_track && !options.show_offset && !options.find_offset)
    return wrong("", "nothing to do: give --list, --info, --tags, --art, --play, --rip, --offset, --find-offset or --forget");
  // A correction already applied to the reads would shift the offset that the search finds.
  if (options.find_offset && options.read_offset_set)
    return wrong("--find-offset", "--find-offset reads the drive uncorrected: leave out --read-offset");
  return true;
}
