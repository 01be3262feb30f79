/*
 * Makes the text valid UTF-8 first and then rewrites its line ends in one pass; console text is
 * only converted to UTF-16.
 */
#include "output_text.h"

#include "common/unicode_text.h"

std::u16string ConsoleText(std::string_view utf8) { return Utf16FromUtf8(utf8); }

std::string StreamText(std::string_view utf8, TLineEnds line_ends) {
  const std::string valid = ValidUtf8(utf8);
  if (line_ends == TLineEnds::Lf) {
    std::string text;
    // Drops a "\r" only directly before "\n"; a lone one stays.
    for (size_t i = 0; i < valid.size(); ++i)
      if (!(valid[i] == '\r' && i + 1 < valid.size() && valid[i + 1] == '\n')) text += valid[i];
    return text;
  }
  std::string text;
  for (size_t i = 0; i < valid.size(); ++i) {
    if (valid[i] == '\n' && (i == 0 || valid[i - 1] != '\r')) text += '\r';
    text += valid[i];
  }
  return text;
}
