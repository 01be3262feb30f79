#include "cd_text_charsets.h"

#include <windows.h>

#include "common/unicode_text.h"

bool MsJisOfUtf8(std::string_view utf8, std::string& ms_jis) {
  ms_jis.clear();
  if (utf8.empty()) return true;
  if (ValidUtf8(utf8) != utf8) return false;
  std::u16string wide = Utf16FromUtf8(utf8);
  const auto* units = reinterpret_cast<const wchar_t*>(wide.data());
  int count = static_cast<int>(wide.size());
  // No best fit: a character the code page lacks makes the text unfit, not "?".
  BOOL used_default = FALSE;
  int size = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, units, count, nullptr, 0, nullptr, &used_default);
  if (size <= 0 || used_default) return false;
  ms_jis.assign(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, units, count, &ms_jis[0], size, nullptr, &used_default);
  return !used_default;
}
