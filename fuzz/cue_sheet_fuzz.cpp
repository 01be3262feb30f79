// The host tool's CUE sheets are files a user hands it. Any sheet parses or
// fails with "line N: ...", "end of sheet: ..." or what is wrong with the
// whole of it, in one line of printable ASCII, whatever its line ends; a
// parsed sheet lists tracks numbered on from its first at ascending positions,
// keeps its texts in valid UTF-8, and survives being written out and read
// back; and loading it with a BIN of some length gives a disc a real drive
// could hold, or a clear failure.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "cd_text_charsets.h"
#include "common/unicode_text.h"
#include "cue_image.h"
#include "fuzz_check.h"

namespace {

bool SameTracks(const CueSheet& a, const CueSheet& b) {
  if (a.tracks.size() != b.tracks.size()) return false;
  for (size_t i = 0; i < a.tracks.size(); ++i) {
    const CueTrack& x = a.tracks[i];
    const CueTrack& y = b.tracks[i];
    if (x.number != y.number || x.audio != y.audio || x.control != y.control || x.index01_lba != y.index01_lba)
      return false;
  }
  return true;
}

// A message the tool prints as it is: no line break, no terminal control.
bool IsOneLineOfAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

bool IsUtf8(const std::string& text) { return ValidUtf8(text) == text; }

// Every TITLE and PERFORMER of the sheet fits one CD-Text character code.
bool TextsFitOneCode(const CueSheet& sheet) {
  std::vector<const std::string*> texts = {&sheet.title, &sheet.performer};
  for (const CueTrack& track : sheet.tracks) {
    texts.push_back(&track.title);
    texts.push_back(&track.performer);
  }
  std::string encoded;
  for (TCharsetEncoder encode : {Latin1OfUtf8, MsJisOfUtf8})
    if (std::all_of(texts.begin(), texts.end(), [&](const std::string* text) { return encode(*text, encoded); }))
      return true;
  return false;
}

void CheckParsed(const CueSheet& sheet, const std::string& error) {
  FUZZ_REQUIRE(error.empty() && !sheet.tracks.empty() && sheet.tracks[0].number >= 1);
  FUZZ_REQUIRE(IsUtf8(sheet.title) && IsUtf8(sheet.performer));
  for (size_t i = 0; i < sheet.tracks.size(); ++i) {
    FUZZ_REQUIRE(sheet.tracks[i].number == sheet.tracks[0].number + i);
    if (i > 0) FUZZ_REQUIRE(sheet.tracks[i].session >= sheet.tracks[i - 1].session);
    if (i > 0) FUZZ_REQUIRE(sheet.tracks[i].index01_lba > sheet.tracks[i - 1].index01_lba);
    FUZZ_REQUIRE(IsUtf8(sheet.tracks[i].title) && IsUtf8(sheet.tracks[i].performer));
  }
}

void CheckRefused(std::string_view text, const std::string& error) {
  FUZZ_REQUIRE(!error.empty() && IsOneLineOfAscii(error));
  if (error.compare(0, 14, "end of sheet: ") == 0 || error.compare(0, 10, "the sheet ") == 0 ||
      error.compare(0, 16, "not a cue sheet:") == 0)
    return;
  FUZZ_REQUIRE(error.compare(0, 5, "line ") == 0);
  const size_t colon = error.find(": ");
  FUZZ_REQUIRE(colon != std::string::npos && colon > 5);
  const unsigned long line = std::stoul(error.substr(5, colon - 5));
  const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  FUZZ_REQUIRE(line >= 1 && line <= lines);
}

// A BIN name the target may create beside the sheet: no folders, nothing odd.
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name == "." || name == ".." || name == "sheet.cue") return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
  return true;
}

void CheckLoad(std::string_view text, const CueSheet& sheet, uint32_t bin_sectors) {
  // A folder of this process's own, made for each input and removed after it,
  // so that no run leaves anything behind.
  const std::string folder = "/tmp/vantrel-cue-fuzz-" + std::to_string(getpid()) + "/";
  mkdir(folder.c_str(), 0700);
  const std::string cue_path = folder + "sheet.cue";
  const std::string bin_path = folder + sheet.bin_file;
  std::ofstream(cue_path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  std::ofstream(bin_path, std::ios::binary).close();
  FUZZ_REQUIRE(truncate(bin_path.c_str(), static_cast<off_t>(bin_sectors) * kSectorBytes) == 0);

  DiscModel disc;
  std::string error;
  const bool loaded = LoadCueImage(cue_path, disc, error);
  // Track numbers past 99 are refused; a BIN of this size never reaches 99:59:74.
  const bool numbers_fit = sheet.tracks.front().number + sheet.tracks.size() - 1 <= 99;
  FUZZ_REQUIRE(loaded == (bin_sectors > sheet.tracks.back().index01_lba && numbers_fit &&
                           TextsFitOneCode(sheet)));
  if (loaded) {
    // A second session lies after the session gap: its tracks and the
    // lead-out move by the same amount, and nothing else does.
    FUZZ_REQUIRE(disc.TrackCount() == sheet.tracks.size() && disc.leadout_lba >= bin_sectors &&
                 disc.first_track == sheet.tracks.front().number);
    const uint32_t shift = disc.leadout_lba - bin_sectors;
    FUZZ_REQUIRE(shift <= kSessionGapSectors && (shift == 0 || sheet.tracks.back().session == 2));
    for (size_t i = 0; i < sheet.tracks.size(); ++i)
      FUZZ_REQUIRE(disc.tracks[i].start_lba == sheet.tracks[i].index01_lba + (sheet.tracks[i].session == 2 ? shift : 0) &&
                   disc.tracks[i].control == sheet.tracks[i].control);
    FUZZ_REQUIRE(DiscLayoutProblem(disc).empty());
  } else {
    FUZZ_REQUIRE(!error.empty() && IsOneLineOfAscii(error));
  }
  unlink(bin_path.c_str());
  unlink(cue_path.c_str());
  rmdir(folder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // BINs of up to 65535 sectors (about 14 minutes), made as sparse files.
  const uint32_t bin_sectors = data[0] | uint32_t{data[1]} << 8;
  std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  CueSheet sheet;
  std::string error;
  const bool parsed = ParseCueSheet(text, sheet, error);
  if (!parsed) {
    CheckRefused(text, error);
  } else {
    CheckParsed(sheet, error);
    DiscModel disc;
    disc.first_track = sheet.tracks.front().number;
    for (const CueTrack& track : sheet.tracks) disc.tracks.push_back(DiscTrack{track.index01_lba, track.control});
    disc.leadout_lba = sheet.tracks.back().index01_lba + 1;
    CueSheet again;
    FUZZ_REQUIRE(ParseCueSheet(CueSheetText(disc, "image.bin"), again, error));
    FUZZ_REQUIRE(SameTracks(again, sheet) && again.bin_file == "image.bin");
  }

  // Line ends in CR LF decide as line ends in LF.
  if (text.find('\r') == std::string_view::npos) {
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    CueSheet other;
    std::string other_error;
    FUZZ_REQUIRE(ParseCueSheet(crlf, other, other_error) == parsed);
    // Binary data is quoted as it is, CRs and all: only what the message says of it must agree.
    auto said = [](const std::string& message) { return message.substr(0, message.find(", starting \"")); };
    FUZZ_REQUIRE(said(other_error) == said(error) && SameTracks(other, sheet) && other.bin_file == sheet.bin_file);
  }

  // A sheet that names a CD-Text file is loaded only by the tests that make one.
  if (parsed && IsPlainFileName(sheet.bin_file) && sheet.cd_text_file.empty()) CheckLoad(text, sheet, bin_sectors);
  return 0;
}
