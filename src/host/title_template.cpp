/*
 * Builds a playlist title by walking the template once, copying plain characters and replacing
 * each "%" code with a name of the disc or a part of the file name. The file name is split by
 * SplitName beforehand. Inserted text is not scanned again, so a "%" inside a title stays as it
 * is.
 */
#include "host/title_template.h"

namespace {

struct TNameParts {
  std::string_view directory;  // up to and including the last "\" or ":"
  std::string_view stem;       // the file name without its extension
  std::string_view extension;  // without the dot
};

TNameParts SplitName(std::string_view name) {
  TNameParts parts;
  // "C:\Music\a.b.cda" splits into "C:\Music\", "a.b" and "cda".
  size_t separator = name.find_last_of("\\:");
  size_t file_start = separator == std::string_view::npos ? 0 : separator + 1;
  parts.directory = name.substr(0, file_start);
  std::string_view file = name.substr(file_start);
  size_t dot = file.rfind('.');
  // Without a dot the length is npos, which makes the whole file name the stem.
  parts.stem = file.substr(0, dot);
  if (dot != std::string_view::npos) parts.extension = file.substr(dot + 1);
  return parts;
}

}  // namespace

std::string ExpandTitleTemplate(std::string_view format, const TDiscNames& names, unsigned track,
                                std::string_view file_name) {
  TNameParts parts = SplitName(file_name);
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    // Steps onto the code character, so "%%1" gives "%1" and not a percent sign with the artist.
    if (++i == format.size()) break;
    switch (format[i]) {
      case '%': out += '%'; break;
      case '1':
        if (track <= kMaxDiscEntries && !names.TrackArtists[track].empty())
          out += names.TrackArtists[track];
        else
          out += names.Artist;
        break;
      case '2':
        if (track <= kMaxDiscEntries) out += names.TrackTitles[track];
        break;
      case '3': out += names.Album; break;
      case '7': out += parts.stem; break;
      case '8': out += parts.directory; break;
      case '9': out += parts.extension; break;
      default: break;
    }
  }
  return out;
}
