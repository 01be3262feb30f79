// The title template is user text and the names come from servers; the input
// is split into template, names, track and file name. Each placeholder adds
// exactly its field, the file name's parts put together give the file name,
// and a template expands piece by piece as it does whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "host/title_template.h"

namespace {

// Takes the bytes up to the next NUL (or the end) from the front of rest.
std::string_view TakeField(std::string_view& rest) {
  size_t end = rest.find('\0');
  std::string_view field = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return field;
}

// Whether a template ends inside a "%x" pair, where it cannot be cut.
bool EndsInsidePair(std::string_view format) {
  for (size_t i = 0; i < format.size(); ++i)
    if (format[i] == '%' && ++i == format.size()) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const unsigned track = data[0];
  const size_t cut_seed = data[1];
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  std::string_view format = TakeField(rest);
  TDiscNames names;
  names.Artist = std::string(TakeField(rest));
  names.Album = std::string(TakeField(rest));
  std::string_view title = TakeField(rest);
  if (track <= kMaxDiscEntries) names.TrackTitles[track] = std::string(title);
  std::string_view file_name = TakeField(rest);
  auto expand = [&](std::string_view text) { return ExpandTitleTemplate(text, names, track, file_name); };

  const std::string out = expand(format);
  if (format.find('%') == std::string_view::npos) FUZZ_REQUIRE(out == format);
  std::string_view head = format.substr(0, cut_seed % (format.size() + 1));
  if (!EndsInsidePair(head)) FUZZ_REQUIRE(expand(head) + expand(format.substr(head.size())) == out);

  FUZZ_REQUIRE(expand("%%") == "%");
  FUZZ_REQUIRE(expand("%1") == names.Artist);
  FUZZ_REQUIRE(expand("%3") == names.Album);
  // Track 0 is the track hidden before track 1, with a title of its own.
  const bool has_title = track <= kMaxDiscEntries;
  FUZZ_REQUIRE(expand("%2") == (has_title ? std::string(title) : std::string()));
  const std::string extension = expand("%9");
  const std::string whole = expand("%8%7") + (extension.empty() ? "" : "." + extension);
  // An empty extension after a final dot ("x.") loses only that dot.
  FUZZ_REQUIRE(whole == file_name || whole + "." == file_name);
  return 0;
}
