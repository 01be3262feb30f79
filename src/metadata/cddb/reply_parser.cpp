#include "metadata/cddb/reply_parser.h"

#include "common/common.h"

namespace {

constexpr std::string_view kDiscTitle = "DTITLE";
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

void ParseLine(TDiscNames& names, std::string_view line, unsigned first_track) {
  bool is_track = StartsWith(line, kTrackTitle);
  if (!is_track && !StartsWith(line, kDiscTitle)) return;
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  std::string_view value = line.substr(equals + 1);
  value = value.substr(0, value.find('\r'));
  if (!is_track) {
    names.Artist.append(value);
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
  size_t separator = names.Artist.find(kArtistAlbumSeparator);
  if (separator != std::string::npos) {
    names.Album = names.Artist.substr(separator + kArtistAlbumSeparator.size());
    names.Artist.erase(separator);
  }
  names.Valid = true;
}
