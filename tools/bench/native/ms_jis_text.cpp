#include "cd_text_charsets.h"

#include <iconv.h>

bool MsJisOfUtf8(std::string_view utf8, std::string& ms_jis) {
  ms_jis.clear();
  iconv_t converter = iconv_open("CP932", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  // At most two bytes a character, and every character is at least one byte.
  std::string in(utf8), out(2 * utf8.size(), '\0');
  char* from = in.data();
  char* to = out.data();
  size_t from_left = in.size(), to_left = out.size();
  bool whole = iconv(converter, &from, &from_left, &to, &to_left) != static_cast<size_t>(-1) && from_left == 0;
  iconv_close(converter);
  if (!whole) return false;
  ms_jis.assign(out.data(), out.size() - to_left);
  return true;
}
