#include "metadata/cddb/disc_id.h"

#include <algorithm>

#include "common/common.h"
#include "metadata/cddb/cddb_framing.h"

namespace {

// Entries 1..TrackCount, never past the arrays whatever the count says.
unsigned DescribedTracks(const TDiscDescription& disc) {
  return std::min<unsigned>(disc.TrackCount, kMaxDiscEntries);
}

std::string QueryArguments(const TDiscDescription& disc, uint32_t disc_id, char separator) {
  std::string text = Hex8(disc_id);
  text += separator;
  text += DecimalText(disc.TrackCount);
  for (unsigned i = 1; i <= DescribedTracks(disc); ++i) {
    text += separator;
    text += SignedDecimalText(int64_t{disc.TrackOffsets[i]} + kPregapFrames);
  }
  text += separator;
  text += DecimalText(disc.DiscLength);
  return text;
}

std::string_view UpToLineEnd(std::string_view text) {
  return text.substr(0, text.find_first_of("\r\n"));
}

// "categ discid [title]": the disc id runs to the blank before the title, or
// to the line's end when the server sent no title.
bool MatchOfLine(std::string_view line, TQueryMatch& match) {
  size_t first_blank = line.find(' ');
  if (first_blank == std::string_view::npos) return false;
  std::string_view after = line.substr(first_blank + 1);
  std::string_view disc_id = after.substr(0, after.find(' '));
  if (first_blank == 0 || disc_id.empty()) return false;
  match.Category = std::string(line.substr(0, first_blank));
  match.DiscId = std::string(disc_id);
  return true;
}

}  // namespace

uint32_t DigitSum(uint32_t value) {
  uint32_t sum = 0;
  for (; value != 0; value /= 10) sum += value % 10;
  return sum;
}

uint32_t CalcDiscID(const TDiscDescription& disc) {
  uint32_t sum = 0;
  for (unsigned i = 1; i <= DescribedTracks(disc); ++i)
    sum += DigitSum((static_cast<uint32_t>(disc.TrackOffsets[i]) + kPregapFrames) / kSectorsPerSecond);
  return ((sum % 255) << 24) + (uint32_t{disc.DiscLength} << 8) + disc.TrackCount;
}

std::string NativeQueryCommand(const TDiscDescription& disc, uint32_t disc_id) {
  return "cddb query " + QueryArguments(disc, disc_id, ' ');
}

std::string HttpQueryCommand(const TDiscDescription& disc, uint32_t disc_id) {
  return "cddb+query+" + QueryArguments(disc, disc_id, '+');
}

std::vector<TQueryMatch> QueryMatches(std::string_view status, std::string_view text, size_t max_matches) {
  std::vector<TQueryMatch> matches;
  TQueryMatch match;
  if (status == "200") {
    if (max_matches > 0 && MatchOfLine(UpToLineEnd(text), match)) matches.push_back(match);
    return matches;
  }
  if (status != "211") return matches;
  for (size_t line_end = text.find('\n'); line_end != std::string_view::npos && matches.size() < max_matches;
       line_end = text.find('\n', line_end + 1)) {
    std::string_view line = UpToLineEnd(text.substr(line_end + 1));
    if (line == ".") break;
    if (MatchOfLine(line, match)) matches.push_back(match);
  }
  return matches;
}

std::string NativeReadCommand(const TQueryMatch& match) {
  return "cddb read " + match.Category + " " + match.DiscId;
}

// Both words come from the server and go into a request line, perhaps to a
// proxy: "&", "#", "%" or a line end in them must not change its meaning.
std::string HttpReadCommand(const TQueryMatch& match) {
  return "cddb+read+" + PercentEncode(match.Category) + "+" + PercentEncode(match.DiscId);
}
