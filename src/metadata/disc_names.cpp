/*
 * Merges names typed by the user into a disc's names, and converts a disc's position to and from
 * text. An unset field keeps the known name, while a field set to empty text clears it. The disc's
 * artist is merged before the track's, because the two are compared afterwards.
 */
#include "metadata/disc_names.h"

#include "common/common.h"
#include "metadata/stored_text.h"

namespace {

void Take(const std::optional<std::string>& typed, std::string& name) {
  if (typed) name = DropControlCharacters(*typed);
}

}  // namespace

void ApplyUserNames(const TUserNames& typed, unsigned track, TDiscNames& names) {
  Take(typed.Artist, names.Artist);
  Take(typed.Album, names.Album);
  Take(typed.Year, names.Year);
  Take(typed.Genre, names.Genre);
  if (typed.Disc) {
    names.DiscNumber = names.DiscCount = 0;
    ParseDiscPosition(DropControlCharacters(*typed.Disc), names.DiscNumber, names.DiscCount);
  }
  // Index 0 is not a track, and the arrays end at kMaxDiscEntries.
  if (track >= 1 && track <= kMaxDiscEntries) {
    Take(typed.Title, names.TrackTitles[track]);
    Take(typed.Composer, names.TrackComposers[track]);
    Take(typed.TrackArtist, names.TrackArtists[track]);
    // Compared even when only the disc's artist was typed: naming the disc "X" clears a track
    // artist that was already "X".
    if (names.TrackArtists[track] == names.Artist) names.TrackArtists[track].clear();
  }
  names.Valid = true;
}

void ParseDiscPosition(std::string_view text, unsigned& number, unsigned& count) {
  size_t slash = text.find('/');
  int64_t value = 0;
  number = count = 0;
  // Without a slash, substr takes the whole text. "2/3" gives 2 and 3, "2" gives 2 and 0, and
  // "0/3" gives 0 and 0, as the count is read only after a valid number.
  if (!ParseDecimalInRange(text.substr(0, slash), 1, 999, value)) return;
  number = static_cast<unsigned>(value);
  if (slash != std::string_view::npos && ParseDecimalInRange(text.substr(slash + 1), 1, 999, value))
    count = static_cast<unsigned>(value);
}

std::string DiscPositionText(unsigned number, unsigned count) {
  if (number == 0) return std::string();
  return count == 0 ? DecimalText(number) : DecimalText(number) + "/" + DecimalText(count);
}
