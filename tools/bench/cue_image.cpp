/*
 * Reads a cue sheet with its one BIN file into a DiscModel, and writes a DiscModel back as sheet,
 * BIN and CD-Text file. Loading parses the whole sheet first, opens the BIN, places the tracks on
 * the disc with the gap between two sessions, checks the layout and then takes CD-Text from a file
 * or from the sheet's own texts. The opened BinImage stays with the disc and serves its sectors
 * later, one reader at a time. Functions that can fail return false, and those with an error
 * argument put a message there.
 */
#include "cue_image.h"

#include "cd_text_charsets.h"
#include "cd_text_packs.h"
#include "common/common.h"
#include "common/unicode_text.h"
#include "metadata/cd_text/cd_text.h"
#include "sector_pattern.h"
#include "utf8_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

constexpr size_t kMaxSheetBytes = 1 << 20;  // a sheet of 99 tracks is a few kB
constexpr size_t kMaxCdTextFileBytes = 4 + 0xFFFF;  // what one READ TOC can return
// Sectors are written in chunks of 64, about 150 kB of memory whatever the disc's size.
constexpr uint32_t kWriteChunkSectors = 64;

// Signs and blanks are refused as well. The length limits used here, three digits at most, keep
// DigitsValue far from overflowing.
bool IsDigits(std::string_view text, size_t min_length, size_t max_length) {
  if (text.size() < min_length || text.size() > max_length) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects text already known to be digits only; it checks nothing itself.
uint32_t DigitsValue(std::string_view text) {
  uint32_t value = 0;
  for (char c : text) value = value * 10 + static_cast<uint32_t>(c - '0');
  return value;
}

// "mm:ss:ff" (minutes up to three digits) as a sector position.
bool ParseCueTime(std::string_view text, uint32_t& sectors) {
  size_t first = text.find(':');
  // Without a first colon the second becomes npos too, so one test covers both cases.
  size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
  if (second == std::string_view::npos) return false;
  std::string_view minutes = text.substr(0, first);
  std::string_view seconds = text.substr(first + 1, second - first - 1);
  std::string_view frames = text.substr(second + 1);
  if (!IsDigits(minutes, 1, 3) || !IsDigits(seconds, 2, 2) || !IsDigits(frames, 2, 2)) return false;
  if (DigitsValue(seconds) >= 60 || DigitsValue(frames) >= 75) return false;
  // 75 frames a second: "02:03:04" is (2 * 60 + 3) * 75 + 4 = 9229. The result is written only
  // when the text is valid.
  sectors = (DigitsValue(minutes) * 60 + DigitsValue(seconds)) * 75 + DigitsValue(frames);
  return true;
}

// Words of one line; a double-quoted word may hold blanks.
bool SplitCueLine(std::string_view line, std::vector<std::string>& words) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
    } else if (line[i] == '"') {
      size_t close = line.find('"', i + 1);
      // An open quote fails the whole line; the words found before it stay in the list, so callers
      // must look at the result.
      if (close == std::string_view::npos) return false;
      words.emplace_back(line.substr(i + 1, close - i - 1));
      i = close + 1;
    } else {
      // A quote inside an unquoted word is an ordinary character: ab"c is one word.
      size_t end = line.find_first_of(" \t", i);
      if (end == std::string_view::npos) end = line.size();
      words.emplace_back(line.substr(i, end - i));
      i = end;
    }
  }
  return true;
}

// The reverse of ParseCueTime: 9229 gives "02:03:04". From 100 minutes on, the minutes take three
// digits, which ParseCueTime accepts.
std::string TimeText(uint32_t sectors) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(sectors / 4500),
                static_cast<unsigned>(sectors / 75 % 60), static_cast<unsigned>(sectors % 75));
  return text;
}

// At most kExcerptBytes of outside text as a one-line message shows it:
// printable ASCII as it is, any other byte as \xNN, "..." when there is more.
constexpr size_t kExcerptBytes = 16;
// The limit counts input bytes: 16 escaped bytes and the dots make 67 characters at most.
std::string Excerpt(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size() && i < kExcerptBytes; ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  if (text.size() > kExcerptBytes) out += "...";
  return out;
}

// Why text is no sheet at all, or empty: a UTF-16 sheet or binary data (a
// sheet never holds a NUL byte), or nothing but blanks.
std::string NotASheet(std::string_view text) {
  // Tested before the NUL search: UTF-16 text in Latin letters is full of NUL bytes and would be
  // reported as binary data.
  if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF")
    return "the sheet is UTF-16 text, which is not read: save it as UTF-8";
  size_t nul = text.find('\0');
  if (nul != std::string_view::npos) {
    size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + nul, '\n'));
    return "not a cue sheet: it holds binary data (a NUL byte on line " + std::to_string(line) + "), starting \"" +
           Excerpt(text) + "\"";
  }
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return "the sheet is empty";
  return "";
}

// 59 becomes 0x59; values up to 99 fit.
uint8_t Bcd(uint8_t value) { return static_cast<uint8_t>((value / 10) << 4 | value % 10); }

// A mode-1 sector with sync pattern and header; user data and EDC/ECC zero.
void DataSector(uint32_t lba, uint8_t out[2352]) {
  std::memset(out, 0, kSectorBytes);
  // The sync pattern is a zero, ten 0xFF and a zero; both zeros come from the memset.
  std::memset(out + 1, 0xFF, 10);
  uint8_t minute, second, frame;
  MsfOfLba(lba, minute, second, frame);
  out[12] = Bcd(minute);
  out[13] = Bcd(second);
  out[14] = Bcd(frame);
  out[15] = 1;
}

// Depends on the sheet's bytes alone, remarks and line ends included, so the same sheet gives the
// same serial on every load, whatever its BIN holds.
uint32_t SheetSerial(std::string_view text) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : text) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  return hash;
}

// Keeps the separator so that a file name can be appended directly. A bare file name gives an
// empty folder, the current directory.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The text of a TITLE or PERFORMER line: its quoted word, or its words.
std::string CueText(const std::vector<std::string>& words) {
  std::string text;
  // Skips the command word and joins the rest with single blanks, so runs of blanks between
  // unquoted words shrink to one.
  for (size_t i = 1; i < words.size(); ++i) text += (i > 1 ? " " : "") + words[i];
  return text;
}

// The bytes of a file that holds at most max_bytes; else false, and error says why, a file
// too large being "<path> <too_large>".
bool ReadSmallFile(const std::string& path, size_t max_bytes, const char* too_large, std::string& bytes,
                   std::string& error) {
  std::ifstream file(PathOfUtf8(path), std::ios::binary);
  if (!file) {
    error = "cannot open " + path;
    return false;
  }
  // Asks for one byte more than allowed: getting it proves the file too large without asking for
  // its size.
  bytes.assign(max_bytes + 1, '\0');
  file.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
  // Reading up to the end of a shorter file sets the stream's fail state, so the count of bytes
  // read decides here, not the state.
  bytes.resize(static_cast<size_t>(file.gcount()));
  if (bytes.size() <= max_bytes) return true;
  error = path + " " + too_large;
  return false;
}

// The packs of a .cdt file as the drive answers them: header and any odd
// trailing byte taken off.
bool ReadCdTextFile(const std::string& path, std::vector<uint8_t>& packs, std::string& error) {
  std::string bytes;
  if (!ReadSmallFile(path, kMaxCdTextFileBytes, "is larger than any disc's CD-Text", bytes, error)) return false;
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t count = 0;
  size_t offset = LocateCdTextPacks(data, bytes.size(), count);
  if (count == 0) {
    error = path + " holds no CD-Text packs";
    return false;
  }
  packs.assign(data + offset, data + offset + count * kCdTextPackBytes);
  return true;
}

// CD-Text from the sheet's TITLE and PERFORMER lines, by track number as a
// disc's packs have them, in one block whose character code holds every text:
// ISO 8859-1 if it can, else MS-JIS (Japanese). Empty when the sheet has
// none; false when no code holds them all.
bool CdTextOfSheet(const CueSheet& sheet, std::vector<uint8_t>& packs, std::string& error) {
  packs.clear();
  CdTextBlockNames names;
  // Needs at least one track, which ParseCueSheet guarantees. The lists are sized by the last
  // number, so a track's number is its index even when the first track is not 1.
  unsigned last_track = sheet.tracks.back().number;
  names.titles.resize(last_track + 1);
  names.performers.resize(last_track + 1);
  // Ties a text of the sheet to its place in names by reference; the lists in names must not be
  // resized once texts is filled.
  struct Text {
    const std::string& utf8;
    std::string& encoded;
    std::string where;
  };
  std::vector<Text> texts = {{sheet.title, names.titles[0], "the disc's TITLE"},
                             {sheet.performer, names.performers[0], "the disc's PERFORMER"}};
  for (const CueTrack& track : sheet.tracks) {
    std::string of_track = "track " + std::to_string(track.number) + "'s ";
    texts.push_back({track.title, names.titles[track.number], of_track + "TITLE"});
    texts.push_back({track.performer, names.performers[track.number], of_track + "PERFORMER"});
  }
  if (std::all_of(texts.begin(), texts.end(), [](const Text& text) { return text.utf8.empty(); })) return true;

  // Encodes into names as it goes and stops at the first text the code cannot hold, returning it;
  // null means that all were encoded.
  auto encode_all = [&](TCharsetEncoder encode) {
    for (Text& text : texts)
      if (!encode(text.utf8, text.encoded)) return &text;
    return static_cast<Text*>(nullptr);
  };
  const Text* not_latin1 = encode_all(Latin1OfUtf8);
  if (not_latin1) {
    // A block has one character code, so a single text outside ISO 8859-1 moves all of them to
    // MS-JIS, including those already encoded.
    const Text* not_ms_jis = encode_all(MsJisOfUtf8);
    if (not_ms_jis) {
      // The two codes may fail on different texts, so the message names a character and its place
      // for each.
      error = "no CD-Text character code holds every TITLE and PERFORMER: " +
              FirstCharacterOutside(not_latin1->utf8, Latin1OfUtf8) + " in " + not_latin1->where +
              " is not in ISO 8859-1, " + FirstCharacterOutside(not_ms_jis->utf8, MsJisOfUtf8) + " in " +
              not_ms_jis->where + " is not in MS-JIS";
      return false;
    }
    names.character_code = kCdTextMsJis;
    names.language = 0x69;  // Japanese
  }
  packs = BuildCdTextPacks({names}, sheet.tracks.front().number);
  return true;
}

}  // namespace

bool BinImage::Open(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Everything of an earlier file is dropped first, so that a failed Open leaves an image of 0
  // sectors.
  file_.close();
  file_.clear();
  sector_count_ = 0;
  byte_count_ = 0;
  file_.open(PathOfUtf8(path), std::ios::binary);
  if (!file_) return false;
  file_.seekg(0, std::ios::end);
  std::streamoff size = file_.tellg();
  if (size < 0) return false;
  byte_count_ = static_cast<uint64_t>(size);
  // Whole sectors only: a file of ten sectors and 100 bytes counts as ten, while byte_count_ keeps
  // the full size for the warning in LoadCueImage.
  sector_count_ = static_cast<uint32_t>(std::min<std::streamoff>(size / kSectorBytes, UINT32_MAX));
  return true;
}

bool BinImage::ReadSectors(uint32_t lba, uint32_t count, uint8_t* out) const {
  // Seek and read share the stream's one position, so two threads must not interleave them.
  std::lock_guard<std::mutex> lock(mutex_);
  // Added in 64 bits: a start near the top of the 32-bit range plus the count would otherwise wrap
  // round and pass.
  if (uint64_t{lba} + count > sector_count_) return false;
  std::streamsize bytes = static_cast<std::streamsize>(uint64_t{count} * kSectorBytes);
  // An earlier failed read would leave the stream in a state where the next one fails too.
  file_.clear();
  file_.seekg(static_cast<std::streamoff>(uint64_t{lba} * kSectorBytes));
  file_.read(reinterpret_cast<char*>(out), bytes);
  return file_.gcount() == bytes;
}

bool ParseCueSheet(std::string_view text, CueSheet& sheet, std::string& error) {
  sheet = CueSheet{};
  // Left in place, the byte order mark would become part of the first command word.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  error = NotASheet(text);
  if (!error.empty()) return false;
  // Decided once for the whole sheet: a single invalid sequence makes every name and text in it be
  // read as ISO 8859-1.
  sheet.utf8 = ValidUtf8(text) == text;
  bool have_file = false;
  bool index01_seen = true;  // of the current track; nothing to miss before the first
  unsigned session = 1;
  std::vector<std::string> words;
  unsigned line_number = 0;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(line_number) + ": " + what;
    return false;
  };
  while (!text.empty()) {
    ++line_number;
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line end needs its own case: npos + 1 is 0, nothing would be removed
    // and the loop would not end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!SplitCueLine(line, words)) return fail("unterminated quote");
    if (words.empty()) continue;
    std::string command = AsciiUpperCase(words[0]);
    if (command == "FILE") {
      if (have_file) return fail("only one FILE is supported");
      if (words.size() != 3 || AsciiUpperCase(words[2]) != "BINARY") return fail("FILE must be \"name\" BINARY");
      sheet.bin_file = sheet.utf8 ? words[1] : Utf8FromLatin1(words[1]);
      have_file = true;
    } else if (command == "TRACK") {
      if (!have_file) return fail("TRACK before FILE");
      if (!index01_seen) return fail("track " + std::to_string(sheet.tracks.size()) + " has no INDEX 01");
      // Three digits get their own message; otherwise TRACK 100 would be reported as a malformed
      // line.
      if (words.size() == 3 && IsDigits(words[1], 3, 3))
        return fail("TRACK " + words[1] + ": a disc holds tracks 1 to 99");
      if (words.size() != 3 || !IsDigits(words[1], 1, 2)) return fail("TRACK must be nn TYPE");
      CueTrack track;
      track.number = DigitsValue(words[1]);
      // The first number is free, the others must follow without a gap: 5, 6, 7 is accepted, 5, 7
      // is not. With two digits at most, no track goes beyond 99.
      if (sheet.tracks.empty() ? track.number < 1 : track.number != sheet.tracks.back().number + 1)
        return fail("tracks must be numbered on from the first, which is 1 or more");
      track.session = session;
      std::string type = AsciiUpperCase(words[2]);
      if (type == "MODE1/2352") {
        track.audio = false;
        track.control = kControlDataTrack;
      } else if (type != "AUDIO") {
        return fail("track type " + Excerpt(words[2]) + " is not supported");
      }
      sheet.tracks.push_back(track);
      index01_seen = false;
    } else if (command == "INDEX") {
      uint32_t position = 0;
      if (sheet.tracks.empty()) return fail("INDEX before TRACK");
      if (words.size() != 3 || !IsDigits(words[1], 2, 2) || !ParseCueTime(words[2], position))
        return fail("INDEX must be nn mm:ss:ff");
      // Counts only ahead of the track's INDEX 01; a repeated INDEX 00 there replaces the earlier
      // one. After INDEX 01 it falls through and is ignored.
      if (DigitsValue(words[1]) == 0 && !index01_seen) {
        sheet.tracks.back().has_index00 = true;
        sheet.tracks.back().index00_lba = position;
        continue;
      }
      // Indexes from 02 up are accepted but not kept.
      if (DigitsValue(words[1]) != 1) continue;
      if (index01_seen) return fail("second INDEX 01");
      if (sheet.tracks.back().has_index00 && position < sheet.tracks.back().index00_lba)
        return fail("INDEX 01 comes before INDEX 00");
      // Starts must rise strictly from track to track. An INDEX 00 and INDEX 01 of one track may
      // be equal, which is a pregap of zero.
      if (sheet.tracks.size() > 1 && position <= sheet.tracks[sheet.tracks.size() - 2].index01_lba)
        return fail("INDEX 01 does not come after the previous track's");
      sheet.tracks.back().index01_lba = position;
      index01_seen = true;
    } else if (command == "FLAGS") {
      if (sheet.tracks.empty()) return fail("FLAGS before TRACK");
      for (size_t i = 1; i < words.size(); ++i) {
        std::string flag = AsciiUpperCase(words[i]);
        // Flags are added to the control bits, so a data track keeps its data bit. SCMS is
        // accepted without effect.
        if (flag == "DCP") sheet.tracks.back().control |= kControlCopyPermitted;
        else if (flag == "PRE") sheet.tracks.back().control |= kControlPreEmphasis;
        else if (flag == "4CH") sheet.tracks.back().control |= kControlFourChannel;
        else if (flag != "SCMS") return fail("unknown flag " + Excerpt(words[i]));
      }
    } else if (command == "TITLE" || command == "PERFORMER") {
      // Before the first TRACK the text belongs to the disc, after it to the latest track. A
      // repeated line replaces the earlier text.
      std::string& field = sheet.tracks.empty() ? (command == "TITLE" ? sheet.title : sheet.performer)
                                                : (command == "TITLE" ? sheet.tracks.back().title
                                                                      : sheet.tracks.back().performer);
      field = sheet.utf8 ? CueText(words) : Utf8FromLatin1(CueText(words));
    } else if (command == "CDTEXTFILE") {
      if (words.size() != 2) return fail("CDTEXTFILE must be \"name\"");
      sheet.cd_text_file = sheet.utf8 ? words[1] : Utf8FromLatin1(words[1]);
    } else if (command == "PREGAP" || command == "POSTGAP") {
      return fail(command + " is not supported (gaps must be in the BIN)");
    } else if (command == "REM" && words.size() == 3 && AsciiUpperCase(words[1]) == "SESSION") {
      if (words[2] != "01" && words[2] != "02") return fail("only sessions 01 and 02 are supported");
      // Sessions cannot go back, and each TRACK takes the session in force at its line. So the
      // tracks of session 02 are always the last ones.
      if (DigitsValue(words[2]) < session) return fail("session 01 after session 02");
      if (DigitsValue(words[2]) == 2 && sheet.tracks.empty()) return fail("session 02 before any track");
      session = DigitsValue(words[2]);
    } else if (command != "REM" && command != "SONGWRITER" && command != "CATALOG" && command != "ISRC") {
      // The commands in the test above are known and skipped, other REM lines among them; anything
      // else fails the sheet, so that a misspelt command is noticed.
      return fail("unknown command " + Excerpt(words[0]));
    }
  }
  // Written as if something were wrong and cleared when nothing is, because the return value is
  // simply whether error is empty. A sheet with tracks also has a FILE, as TRACK is refused before
  // it.
  error = "end of sheet: ";
  if (sheet.tracks.empty()) error += "no TRACK";
  else if (!index01_seen) error += "track " + std::to_string(sheet.tracks.size()) + " has no INDEX 01";
  else error.clear();
  return error.empty();
}

bool LoadCueImage(const std::string& cue_path, DiscModel& disc, std::string& error, std::string* warning) {
  std::string text;
  if (!ReadSmallFile(cue_path, kMaxSheetBytes, "is too large for a cue sheet", text, error)) return false;
  CueSheet sheet;
  if (!ParseCueSheet(text, sheet, error)) {
    error = cue_path + ": " + error;
    return false;
  }
  auto image = std::make_shared<BinImage>();
  std::string bin_path = FolderOf(cue_path) + sheet.bin_file;
  if (!image->Open(bin_path)) {
    error = "cannot open " + bin_path;
    return false;
  }
  // Up to here a failure leaves the caller's disc as it was; a later one leaves it partly filled.
  disc = DiscModel{};
  disc.first_track = sheet.tracks.front().number;
  // The BIN holds the second session right after the first; on the disc the
  // session gap lies between them.
  uint32_t session_shift = 0;
  bool second_session = false;
  for (const CueTrack& track : sheet.tracks) {
    if (track.session == 2 && !second_session) {
      second_session = true;
      // A pregap held in the BIN already covers part of the session gap, so only the rest is
      // added: 150 sectors of pregap give a shift of kSessionGapSectors - 150. A pregap as long as
      // the gap or longer gives 0, which also keeps the unsigned subtraction from wrapping.
      uint32_t pregap = track.has_index00 ? track.index01_lba - track.index00_lba : 0;
      session_shift = pregap < kSessionGapSectors ? kSessionGapSectors - pregap : 0;
    }
    disc.tracks.push_back(DiscTrack{track.index01_lba + (track.session == 2 ? session_shift : 0), track.control});
  }
  // The lead-out moves with the second session; on a disc of one session the shift is 0.
  disc.leadout_lba = image->SectorCount() + session_shift;
  // The sheet's positions have been checked only against each other so far; this is where a BIN
  // too short for the last track shows.
  if (disc.leadout_lba <= disc.tracks.back().start_lba) {
    error = bin_path + " ends before track " + std::to_string(sheet.tracks.back().number) + " starts";
    return false;
  }
  std::string problem = DiscLayoutProblem(disc);
  if (!problem.empty()) {
    error = cue_path + " is not a disc a CD could hold: " + problem;
    return false;
  }
  // A CDTEXTFILE takes the place of the TITLE and PERFORMER lines, which are then not encoded at
  // all. If that file cannot be read, the load fails.
  if (!sheet.cd_text_file.empty()) {
    if (!ReadCdTextFile(FolderOf(cue_path) + sheet.cd_text_file, disc.cd_text, error)) return false;
  } else if (!CdTextOfSheet(sheet, disc.cd_text, error)) {
    error = cue_path + ": " + error;
    return false;
  }
  if (warning) warning->clear();
  // A cut last sector does not fail the load: SectorCount has already left it out, and the caller
  // hears of it only by passing a warning string.
  if (warning && image->ByteCount() % kSectorBytes != 0)
    *warning = bin_path + " is " + std::to_string(image->ByteCount()) + " bytes, not whole sectors of " +
               std::to_string(kSectorBytes) + ": its last " + std::to_string(image->ByteCount() % kSectorBytes) +
               " bytes are left out";
  disc.volume_serial = SheetSerial(text);
  disc.image = std::move(image);
  return true;
}

namespace {

// The directory as the start of a path: with a separator at its end.
std::string FolderPrefix(const std::string& directory) {
  // An empty directory stays empty and means the current one; a separator added to it would name
  // the root.
  bool ends_in_separator = directory.empty() || directory.back() == '/' || directory.back() == '\\';
  return ends_in_separator ? directory : directory + "/";
}

}  // namespace

// Writes no INDEX 00, no session remarks and no TITLE or PERFORMER lines: CD-Text travels in the
// file named by CDTEXTFILE, which LoadCueImage reads back. Lines end in CR LF, so callers open the
// file in binary mode.
std::string CueSheetText(const DiscModel& disc, const std::string& bin_name, const std::string& cd_text_name) {
  std::ostringstream out;
  out << "REM Vantrel demo disc\r\n";
  if (!cd_text_name.empty()) out << "CDTEXTFILE \"" << cd_text_name << "\"\r\n";
  out << "FILE \"" << bin_name << "\" BINARY\r\n";
  for (unsigned t = 1; t <= disc.TrackCount(); ++t) {
    const DiscTrack& track = disc.tracks[t - 1];
    // Numbers go on from the disc's first track: with first_track 5 the first entry is TRACK 05.
    unsigned number = disc.first_track + t - 1;
    out << "  TRACK " << (number < 10 ? "0" : "") << number << (track.IsData() ? " MODE1/2352" : " AUDIO")
        << "\r\n";
    std::string flags;
    if (track.control & kControlCopyPermitted) flags += " DCP";
    if (track.control & kControlPreEmphasis) flags += " PRE";
    if (track.control & kControlFourChannel) flags += " 4CH";
    if (!flags.empty()) out << "    FLAGS" << flags << "\r\n";
    out << "    INDEX 01 " << TimeText(track.start_lba) << "\r\n";
  }
  return out.str();
}

bool WriteCueImage(const DiscModel& disc, const std::string& directory, const std::string& base_name,
                   std::string& error) {
  std::string problem = DiscLayoutProblem(disc);
  if (!problem.empty()) {
    error = "disc cannot be written as an image: " + problem;
    return false;
  }
  std::string folder = FolderPrefix(directory);
  std::string bin_path = folder + base_name + ".bin";
  std::ofstream bin(PathOfUtf8(bin_path), std::ios::binary | std::ios::trunc);
  std::vector<uint8_t> chunk(kWriteChunkSectors * kSectorBytes);
  // A failed write ends the loop as well; the test after close reports it.
  for (uint32_t lba = 0; bin && lba < disc.leadout_lba; lba += kWriteChunkSectors) {
    // The last chunk may be short: 100 sectors are written as 64 and 36.
    uint32_t count = std::min(kWriteChunkSectors, disc.leadout_lba - lba);
    if (disc.image && !disc.image->ReadSectors(lba, count, chunk.data())) {
      error = "the disc's image has no sector " + std::to_string(lba);
      return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t* sector = chunk.data() + i * kSectorBytes;
      unsigned track = disc.TrackOfLba(lba + i);
      // Sectors of a data track are generated even when the disc has an image, so what ReadSectors
      // put there is replaced and their user data is zero. Audio keeps the image's bytes, or gets
      // the test pattern when there is no image.
      if (track != 0 && disc.tracks[track - 1].IsData()) {
        DataSector(lba + i, sector);
      } else if (!disc.image) {
        ExpectedSector(lba + i, sector);
      }
    }
    bin.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(count * kSectorBytes));
  }
  // Closing writes out what is still buffered, so a full disk may show only now. The stream is
  // tested after this, not before.
  bin.close();
  if (!bin) {
    error = "cannot write " + bin_path;
    return false;
  }
  std::string cd_text_name;
  if (!disc.cd_text.empty()) {
    cd_text_name = base_name + ".cdt";
    std::ofstream cdt(PathOfUtf8(folder + cd_text_name), std::ios::binary | std::ios::trunc);
    cdt.write(reinterpret_cast<const char*>(disc.cd_text.data()), static_cast<std::streamsize>(disc.cd_text.size()));
    cdt.close();
    if (!cdt) {
      error = "cannot write " + folder + cd_text_name;
      return false;
    }
  }
  // The sheet comes last, so it is written only once the BIN and the CD-Text file it names are
  // complete.
  std::ofstream cue(PathOfUtf8(folder + base_name + ".cue"), std::ios::binary | std::ios::trunc);
  // Names go in without the folder, because LoadCueImage looks for them beside the sheet.
  cue << CueSheetText(disc, base_name + ".bin", cd_text_name);
  cue.close();
  if (!cue) {
    error = "cannot write " + folder + base_name + ".cue";
    return false;
  }
  return true;
}

// Writes the given bytes as the BIN without checking the layout or the length: audio has to start
// at sector 0 and match the track positions in disc. No CD-Text file is written or named, even if
// the disc has CD-Text.
bool WriteCueImageOfAudio(const DiscModel& disc, const std::vector<uint8_t>& audio, const std::string& directory,
                          const std::string& base_name, std::string& error) {
  std::string folder = FolderPrefix(directory);
  std::ofstream bin(PathOfUtf8(folder + base_name + ".bin"), std::ios::binary | std::ios::trunc);
  bin.write(reinterpret_cast<const char*>(audio.data()), static_cast<std::streamsize>(audio.size()));
  std::ofstream cue(PathOfUtf8(folder + base_name + ".cue"), std::ios::binary | std::ios::trunc);
  cue << CueSheetText(disc, base_name + ".bin");
  bin.close();
  cue.close();
  if (!bin || !cue) {
    error = "cannot write " + folder + base_name + ".cue and .bin";
    return false;
  }
  return true;
}
