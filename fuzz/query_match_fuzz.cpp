// A query answer comes from any server: the match it names is two words of
// the answer's match line (the status line for 200, the list's first line for
// 211), each of a list's matches two words of one of its lines, and the read
// command built from them stays one command on one line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "metadata/cddb/disc_id.h"

namespace {

bool IsOneWord(std::string_view word) {
  return !word.empty() && word.find_first_of(" \r\n") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the status, so both accepted ones are reached often.
  const char* const statuses[] = {"200", "211", "210", "202"};
  std::string_view status = statuses[data[0] % 4];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  TQueryMatch match;
  match.Category = "untouched";
  const bool found = SelectQueryMatch(status, text, match);
  if (status != "200" && status != "211") FUZZ_REQUIRE(!found);

  // Every match of a list is two words of one of its lines, no more are
  // taken than asked for, and the first is the one a single read takes.
  const std::vector<TQueryMatch> all = QueryMatches(status, text, 4);
  FUZZ_REQUIRE(all.size() <= 4);
  for (const TQueryMatch& each : all) {
    FUZZ_REQUIRE(IsOneWord(each.Category) && IsOneWord(each.DiscId));
    FUZZ_REQUIRE(text.find(each.Category + " " + each.DiscId) != std::string_view::npos);
  }
  if (found) FUZZ_REQUIRE(!all.empty() && all[0].Category == match.Category && all[0].DiscId == match.DiscId);
  if (!found) {
    FUZZ_REQUIRE(match.Category == "untouched");
    return 0;
  }

  std::string_view line = text;
  if (status == "211") line.remove_prefix(text.find('\n') + 1);
  line = line.substr(0, line.find_first_of("\r\n"));
  FUZZ_REQUIRE(IsOneWord(match.Category) && IsOneWord(match.DiscId));
  // Category, one blank, disc id, and the title (if any) after the next blank.
  const std::string words = match.Category + " " + match.DiscId;
  FUZZ_REQUIRE(line.substr(0, words.size()) == words);
  FUZZ_REQUIRE(line.size() == words.size() || line[words.size()] == ' ');

  const std::string native = NativeReadCommand(match);
  FUZZ_REQUIRE(native == "cddb read " + words);
  const std::string http = HttpReadCommand(match);
  FUZZ_REQUIRE(http.compare(0, 10, "cddb+read+") == 0);
  // Percent-encoded words: nothing in them ends the request line or its query.
  FUZZ_REQUIRE(http.find_first_of(" \r\n&#") == std::string::npos);
  FUZZ_REQUIRE(std::count(http.begin(), http.end(), '+') == 3);
  return 0;
}
