// A cdplayer.ini section is a file other programs and users edit: any section
// gives names only when its NumTracks is the disc's track count, asks for no
// key twice and none outside the record, fills no title past the disc's, and
// what is written for a disc reads back as the same names, exactly, through a
// code page that lacks most of their characters.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/common.h"
#include "common/unicode_text.h"
#include "fuzz_check.h"
#include "metadata/cdplayer_ini/local_record.h"

namespace {

// "key=value" lines, keys without regard to case and the first one winning,
// values cut to the 254 characters the profile functions hand back.
std::map<std::string, std::string> SectionOf(std::string_view text) {
  std::map<std::string, std::string> section;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    section.emplace(AsciiLowerCase(line.substr(0, equals)), std::string(line.substr(equals + 1, 254)));
  }
  return section;
}

bool SameNames(const TDiscNames& a, const TDiscNames& b) {
  if (a.Artist != b.Artist || a.Album != b.Album || a.Valid != b.Valid) return false;
  for (unsigned i = 0; i <= kMaxDiscEntries; ++i)
    if (a.TrackTitles[i] != b.TrackTitles[i] || a.TrackArtists[i] != b.TrackArtists[i]) return false;
  return true;
}

// cdplayer.ini in ASCII: every other character is "?", values are cut to 254 bytes.
TAnsiCodec AsciiCodec() {
  TAnsiCodec codec;
  codec.CodePage = 20127;
  codec.Encode = [](std::string_view utf8) {
    std::string ansi;
    for (char16_t unit : Utf16FromUtf8(utf8))
      if ((unit & 0xFC00) != 0xDC00) ansi += unit < 0x80 ? static_cast<char>(unit) : '?';
    return ansi.substr(0, kMaxLocalValueBytes);
  };
  codec.Decode = [](std::string_view ansi, uint32_t) { return Utf8FromAscii(ansi); };
  return codec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Counts up to 255, past the 100 titles a record can hold.
  const unsigned track_count = data[0];
  const std::map<std::string, std::string> section =
      SectionOf(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

  std::vector<std::string> asked;
  TDiscNames names;
  names.Artist = "untouched";
  TExactReadOutcome outcome;
  const bool found = NamesFromLocalRecords(track_count, [&](const std::string& key) {
    asked.push_back(key);
    auto value = section.find(AsciiLowerCase(key));
    return value == section.end() ? std::string() : value->second;
  }, {}, AsciiCodec(), names, outcome);

  auto count = section.find("numtracks");
  FUZZ_REQUIRE(found == (count != section.end() && count->second == DecimalText(track_count)));
  FUZZ_REQUIRE(!asked.empty() && asked[0] == "NumTracks");
  FUZZ_REQUIRE(std::set<std::string>(asked.begin(), asked.end()).size() == asked.size());
  const unsigned titles = track_count < kMaxDiscEntries ? track_count : kMaxDiscEntries;
  if (!found) {
    FUZZ_REQUIRE(asked.size() == 1 && names.Artist == "untouched" && !names.Valid);
    return 0;
  }
  FUZZ_REQUIRE(names.Valid && asked.size() == 3 + titles);
  FUZZ_REQUIRE(names.TrackTitles[0].empty());
  for (unsigned i = titles + 1; i <= kMaxDiscEntries; ++i) FUZZ_REQUIRE(names.TrackTitles[i].empty());

  // The names as a source would give them: valid UTF-8, a compilation's
  // tracks split into artist and title. Written in record order, then read
  // back from what was written.
  for (std::string* text : {&names.Artist, &names.Album}) *text = ValidUtf8(*text);
  for (unsigned i = 0; i <= kMaxDiscEntries; ++i) {
    names.TrackTitles[i] = ValidUtf8(names.TrackTitles[i]);
    size_t split = names.TrackTitles[i].find(" / ");
    if (split == std::string::npos) continue;
    names.TrackArtists[i] = names.TrackTitles[i].substr(0, split);
    names.TrackTitles[i].erase(0, split + 3);
  }
  TLocalRecords records = LocalRecordsOfNames(track_count, names, AsciiCodec());
  std::map<std::string, std::string> stored;
  for (const auto& [key, value] : records.Ini) {
    FUZZ_REQUIRE(value.size() <= kMaxLocalValueBytes && !stored.count(key));
    stored[key] = value;
  }
  FUZZ_REQUIRE(records.Ini.size() == 3 + titles && records.Ini[0].first == "Artist" &&
               records.Ini[1].first == "Title" && records.Ini[2].first == "NumTracks");
  for (unsigned i = 0; i < titles; ++i) FUZZ_REQUIRE(records.Ini[3 + i].first == DecimalText(i));
  // Read back as the profile functions give values back: without blanks and quotes around them.
  TDiscNames again;
  FUZZ_REQUIRE(NamesFromLocalRecords(track_count, [&](const std::string& key) { return AsCdplayerIniReadsIt(stored[key]); },
                                     records.Exact, AsciiCodec(), again, outcome));
  FUZZ_REQUIRE(!outcome.Stale && SameNames(again, names));
  return 0;
}
