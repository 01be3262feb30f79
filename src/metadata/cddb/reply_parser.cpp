#include "metadata/cddb/reply_parser.h"

#include "common/common.h"

namespace {

constexpr std::string_view kDiscTitle = "DTITLE";
constexpr std::string_view kDiscYear = "DYEAR";
constexpr std::string_view kDiscGenre = "DGENRE";
constexpr std::string_view kTrackTitle = "TTITLE";
constexpr std::string_view kArtistAlbumSeparator = " / ";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The track number between the keyword and "="; 0 when it is not a number.
int32_t TrackNumberOf(std::string_view line, size_t equals) {
  int32_t number = 0;
  if (!ParseInt32(line.substr(kTrackTitle.size(), equals - kTrackTitle.size()), number)) number = 0;
  return number;
}

// The disc field a keyword's lines fill: the keyword must end at the "=".
std::string* DiscField(TDiscNames& names, std::string_view keyword) {
  if (keyword == kDiscTitle) return &names.Artist;
  if (keyword == kDiscYear) return &names.Year;
  if (keyword == kDiscGenre) return &names.Genre;
  return nullptr;
}

// Splits text at its first " / " into what comes before and after; false
// without one.
bool SplitAtSeparator(std::string& before, std::string& after) {
  size_t separator = before.find(kArtistAlbumSeparator);
  if (separator == std::string::npos) return false;
  after = before.substr(separator + kArtistAlbumSeparator.size());
  before.erase(separator);
  return true;
}

void ParseLine(TDiscNames& names, std::string_view line, unsigned first_track) {
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  bool is_track = StartsWith(line, kTrackTitle);
  std::string* disc_field = is_track ? nullptr : DiscField(names, line.substr(0, equals));
  if (!is_track && !disc_field) return;
  std::string_view value = line.substr(equals + 1);
  value = value.substr(0, value.find('\r'));
  if (!is_track) {
    disc_field->append(value);
    return;
  }
  uint32_t number = static_cast<uint32_t>(TrackNumberOf(line, equals));
  if (number < kMaxDiscEntries && number + first_track <= kMaxDiscEntries)
    names.TrackTitles[number + first_track].append(value);
}

}  // namespace

void ParseReply(TDiscNames& names, std::string_view text, unsigned first_track) {
  if (first_track == 0) first_track = 1;
  for (;;) {
    size_t line_end = text.find('\n');
    ParseLine(names, text.substr(0, line_end), first_track);
    if (line_end == std::string_view::npos) break;
    text.remove_prefix(line_end + 1);
  }
  SplitAtSeparator(names.Artist, names.Album);
  // A track by another artist, as a compilation's tracks are, is "Artist / Title".
  for (unsigned t = 1; t <= kMaxDiscEntries; ++t) {
    std::string title;
    if (!SplitAtSeparator(names.TrackTitles[t], title)) continue;
    names.TrackArtists[t] = std::move(names.TrackTitles[t]);
    names.TrackTitles[t] = std::move(title);
    if (names.TrackArtists[t] == names.Artist) names.TrackArtists[t].clear();
  }
  names.Valid = true;
}
