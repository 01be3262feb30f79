// The title template is user text and the names come from servers; the input
// is split into template, names, track and file name.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/title_template.h"

namespace {

// Takes the bytes up to the next NUL (or the end) from the front of rest.
std::string_view TakeField(std::string_view& rest) {
  size_t end = rest.find('\0');
  std::string_view field = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  unsigned track = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string_view format = TakeField(rest);
  TDiscNames names;
  names.Artist = std::string(TakeField(rest));
  names.Album = std::string(TakeField(rest));
  std::string_view title = TakeField(rest);
  if (track <= kMaxDiscEntries) names.TrackTitles[track] = std::string(title);
  std::string_view file_name = TakeField(rest);
  std::string out = ExpandTitleTemplate(format, names, track, file_name);
  // Every placeholder adds at most one of the inputs.
  size_t longest = names.Artist.size() + names.Album.size() + title.size() + file_name.size() + 1;
  if (out.size() > format.size() / 2 * longest + format.size()) __builtin_trap();
  return 0;
}
