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

// words stand at the start of a line of text, followed by a blank or the line's end.
bool StartsALine(std::string_view text, const std::string& words) {
  for (size_t at = text.find(words); at != std::string_view::npos; at = text.find(words, at + 1)) {
    const bool line_start = at == 0 || text[at - 1] == '\n';
    const size_t after = at + words.size();
    if (line_start && (after == text.size() || text[after] == ' ' || text[after] == '\r' || text[after] == '\n'))
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the status, so both accepted ones are reached often.
  const char* const statuses[] = {"200", "211", "210", "202"};
  std::string_view status = statuses[data[0] % 4];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  // Every match is two words at the start of one of the answer's lines (the
  // status line for 200, a list's line for 211), followed by a blank or the
  // line's end, and no more are taken than asked for.
  const std::vector<TQueryMatch> all = QueryMatches(status, text, 4);
  if (status != "200" && status != "211") FUZZ_REQUIRE(all.empty());
  FUZZ_REQUIRE(all.size() <= 4);
  for (const TQueryMatch& each : all) {
    FUZZ_REQUIRE(IsOneWord(each.Category) && IsOneWord(each.DiscId));
    FUZZ_REQUIRE(StartsALine(text, each.Category + " " + each.DiscId));
  }
  if (all.empty()) return 0;
  const TQueryMatch& match = all[0];
  const std::string words = match.Category + " " + match.DiscId;

  const std::string native = NativeReadCommand(match);
  FUZZ_REQUIRE(native == "cddb read " + words);
  const std::string http = HttpReadCommand(match);
  FUZZ_REQUIRE(http.compare(0, 10, "cddb+read+") == 0);
  // Percent-encoded words: nothing in them ends the request line or its query.
  FUZZ_REQUIRE(http.find_first_of(" \r\n&#") == std::string::npos);
  FUZZ_REQUIRE(std::count(http.begin(), http.end(), '+') == 3);
  return 0;
}
