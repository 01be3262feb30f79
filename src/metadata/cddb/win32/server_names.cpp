/*
 * Artist, album and track titles are converted in place after parsing, each limited to its own
 * byte length; other fields stay as NamesFromReadAnswer left them.
 */
#include "metadata/cddb/win32/server_names.h"

#include <string>

#include "metadata/cddb/cddb_client_texts.h"

namespace {

void ToAnsi(std::string& value, TSourceCharset charset) {
  value = ToAnsiText(value, charset, value.size());
}

}  // namespace

TDiscNames AnsiNamesFromReadAnswer(std::string_view read_text, TSourceCharset charset, unsigned first_track) {
  TDiscNames names = NamesFromReadAnswer(read_text, first_track);
  ToAnsi(names.Artist, charset);
  ToAnsi(names.Album, charset);
  for (std::string& title : names.TrackTitles) ToAnsi(title, charset);
  return names;
}
