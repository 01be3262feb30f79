/*
 * Turns a disc's names into two key lists, one of ANSI values and one of exact UTF-8 values, and
 * merges such lists back into names. Writing stores beside each exact name the ANSI text a later
 * profile read should return; reading takes the exact name only if the current value still decodes
 * to that text, and otherwise uses the ANSI value. Both directions number tracks through
 * FirstIndex and StoredTracks, so their key layouts must change together.
 */
#include "metadata/cdplayer_ini/local_record.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "common/common.h"

namespace {

constexpr std::string_view kIniSuffix = ".ini";
constexpr std::string_view kCompilationSeparator = " / ";

// Index 0 of TrackComposers belongs to the whole disc, so a first track of 0 becomes 1.
unsigned FirstIndex(unsigned first_track) { return first_track == 0 ? 1 : first_track; }

// A damaged count or first track must not index past the titles.
unsigned StoredTracks(unsigned track_count, unsigned first_track) {
  unsigned first = FirstIndex(first_track);
  // A first equal to kMaxDiscEntries still leaves room for one track; a larger one is ruled out
  // beforehand because the unsigned subtraction could wrap to a huge count.
  return first > kMaxDiscEntries ? 0 : std::min(track_count, kMaxDiscEntries - first + 1);
}

bool IsProfileBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

class ExactWriter {
 public:
  explicit ExactWriter(TExactValues& values) : values_(values) {}
  void Add(std::string key, const std::string& value) {
    if (!value.empty()) values_.emplace_back(std::move(key), value);
  }
  // An exact name and the ANSI text it went into cdplayer.ini as.
  void AddName(const std::string& key, const std::string& exact, const std::string& ansi_read_back) {
    Add(key, exact);
    // Goes past Add's empty test: a name of blanks only reads back as empty text, yet its entry
    // still marks the name as written.
    values_.emplace_back(key + std::string(kIniSuffix), ansi_read_back);
  }

 private:
  TExactValues& values_;
};

}  // namespace

std::string AsCdplayerIniReadsIt(std::string_view value) {
  while (!value.empty() && IsProfileBlank(value.front())) value.remove_prefix(1);
  while (!value.empty() && IsProfileBlank(value.back())) value.remove_suffix(1);
  // The length test keeps a lone quote as it is. Only one pair goes, so ""Hi"" gives "Hi" with its
  // inner quotes, and blanks inside the quotes stay.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

TLocalRecords LocalRecordsOfNames(unsigned track_count, const TDiscNames& names, const TAnsiCodec& codec,
                                  unsigned first_track) {
  TLocalRecords records;
  ExactWriter exact(records.Exact);
  exact.Add("NumTracks", DecimalText(track_count));
  exact.Add("CodePage", DecimalText(codec.CodePage));
  auto ini = [&](const std::string& key, const std::string& utf8, const std::string& exact_name,
                 const std::string& exact_key) {
    std::string ansi = codec.Encode(utf8);
    records.Ini.emplace_back(key, ansi);
    // Encode may cut the text, so the comparison text is decoded from the encoded value rather
    // than copied from utf8.
    if (!utf8.empty()) exact.AddName(exact_key, exact_name, codec.Decode(AsCdplayerIniReadsIt(ansi), codec.CodePage));
  };
  ini("Artist", names.Artist, names.Artist, "Artist");
  ini("Title", names.Album, names.Album, "Title");
  records.Ini.emplace_back("NumTracks", DecimalText(track_count));
  exact.Add("Year", names.Year);
  exact.Add("Genre", names.Genre);
  exact.Add("Composer", names.TrackComposers[0]);
  exact.Add("Catalogue", names.Catalogue);
  exact.Add("Disc", DiscPositionText(names.DiscNumber, names.DiscCount));
  // A track by another artist than the disc's is kept in cdplayer.ini as CDDB
  // records keep a compilation's tracks: "Artist / Title".
  const unsigned first = FirstIndex(first_track);
  for (unsigned k = 0; k < StoredTracks(track_count, first); ++k) {
    const unsigned track = first + k;
    const std::string key = DecimalText(k);
    const std::string& artist = names.TrackArtists[track];
    const std::string& title = names.TrackTitles[track];
    // Artist A and title B go into cdplayer.ini as "A / B", while the exact record gets B under k,
    // A under k.Artist and "A / B" under k.ini.
    const std::string value = artist.empty() ? title : artist + std::string(kCompilationSeparator) + title;
    ini(key, value, title, key);
    exact.Add(key + ".Artist", artist);
    exact.Add(key + ".Composer", names.TrackComposers[track]);
    exact.Add(key + ".ISRC", names.TrackIsrcs[track]);
  }
  return records;
}

bool NamesFromLocalRecords(unsigned track_count, const LocalRecordReader& read_ini, const TExactValues& exact,
                           const TAnsiCodec& codec, TDiscNames& names, TExactReadOutcome& outcome,
                           unsigned first_track) {
  outcome = TExactReadOutcome();
  if (read_ini("NumTracks") != DecimalText(track_count)) {
    // cdplayer.ini no longer names the disc: neither does its exact record.
    outcome.Stale = !exact.empty();
    return false;
  }
  std::unordered_map<std::string, const std::string*> values;
  for (const auto& [key, value] : exact) values.emplace(key, &value);
  auto find = [&](const std::string& key) -> const std::string* {
    auto found = values.find(key);
    return found == values.end() ? nullptr : found->second;
  };
  const std::string* count = find("NumTracks");
  // A record written for another track count lends no name or fact; Kept then stays empty, so the
  // whole record is dropped.
  const bool exact_counts = count && *count == DecimalText(track_count);
  if (!exact.empty() && !exact_counts) outcome.Stale = true;
  // The system code page may have changed since the write, so the comparison uses the recorded
  // one; a missing or unreadable CodePage falls back to the current one.
  uint32_t written_code_page = codec.CodePage;
  int64_t code_page = 0;
  if (const std::string* text = find("CodePage"))
    if (ParseDecimalInRange(*text, 0, 0xFFFFFFFF, code_page)) written_code_page = static_cast<uint32_t>(code_page);

  std::set<std::string> dropped;
  // The name under key: exact while cdplayer.ini holds what was written, else cdplayer.ini's.
  auto name = [&](const std::string& key, std::string& out) {
    const std::string ansi = read_ini(key);
    const std::string* written = exact_counts ? find(key + std::string(kIniSuffix)) : nullptr;
    if (written && codec.Decode(ansi, written_code_page) == *written) {
      const std::string* text = find(key);
      // A track with an artist but no title has a .ini entry and no exact title, so its title
      // comes back empty instead of as "Artist /".
      out = text ? *text : std::string();
      return true;
    }
    if (written) {
      outcome.Stale = true;
      dropped.insert({key, key + std::string(kIniSuffix), key + ".Artist"});
    }
    // A changed track value such as "A / C" becomes the title whole; returning false keeps the
    // track loop from adding the stored artist A as well.
    out = codec.Decode(ansi, codec.CodePage);
    return false;
  };
  TDiscNames read;
  name("Artist", read.Artist);
  name("Title", read.Album);
  const unsigned first = FirstIndex(first_track);
  for (unsigned k = 0; k < StoredTracks(track_count, first); ++k) {
    const std::string key = DecimalText(k);
    if (name(key, read.TrackTitles[first + k]))
      if (const std::string* artist = find(key + ".Artist")) read.TrackArtists[first + k] = *artist;
  }
  if (exact_counts) {
    auto fact = [&](const std::string& key, std::string& out) {
      if (const std::string* text = find(key)) out = *text;
    };
    fact("Year", read.Year);
    fact("Genre", read.Genre);
    fact("Composer", read.TrackComposers[0]);
    fact("Catalogue", read.Catalogue);
    if (const std::string* disc = find("Disc")) ParseDiscPosition(*disc, read.DiscNumber, read.DiscCount);
    for (unsigned k = 0; k < StoredTracks(track_count, first); ++k) {
      fact(DecimalText(k) + ".Composer", read.TrackComposers[first + k]);
      fact(DecimalText(k) + ".ISRC", read.TrackIsrcs[first + k]);
    }
    // Must follow the name calls, since they fill dropped. A changed title loses k, k.ini and
    // k.Artist, while k.Composer and k.ISRC stay.
    for (const auto& entry : exact)
      if (!dropped.count(entry.first)) outcome.Kept.push_back(entry);
  }
  read.Valid = true;
  names = std::move(read);
  return true;
}
