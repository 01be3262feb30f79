/*
 * Takes text to the ANSI code page by way of UTF-16: WideFrom decodes the source bytes and
 * AnsiFromWide encodes them within the byte limit. The conversions to UTF-8 share the first half,
 * then hand the wide text to the portable functions.
 */
#include "common/win32/ansi_text.h"

#include <windows.h>

#include "common/unicode_text.h"

// The casts between wchar_t and char16_t pointers further down rely on this.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "wide text is UTF-16");

namespace {

constexpr UINT kLatin1CodePage = 28591;
constexpr UINT kShiftJisCodePage = 932;

// Asks for the length first, then converts into a string of that size. The explicit size means
// that the text needs no terminating zero and the result counts none. Empty text returns early
// because the system call treats a size of 0 as an error; a failed conversion also gives an empty
// string.
std::wstring WideFrom(std::string_view text, UINT code_page) {
  if (text.empty()) return {};
  int size = static_cast<int>(text.size());
  int needed = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  if (needed <= 0) return {};
  std::wstring wide(static_cast<size_t>(needed), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), size, &wide[0], needed);
  return wide;
}

std::wstring WideFromAscii(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    wide += byte < 0x80 ? static_cast<wchar_t>(byte) : L'?';
  }
  return wide;
}

std::wstring WideFrom(std::string_view text, TSourceCharset from) {
  switch (from) {
    case TSourceCharset::Utf8:
      return WideFrom(text, CP_UTF8);
    case TSourceCharset::Latin1:
      return WideFrom(text, kLatin1CodePage);
    case TSourceCharset::ShiftJis:
      return WideFrom(text, kShiftJisCodePage);
    // Leaves the switch for the ASCII conversion below, which also serves a value outside the
    // enumeration.
    case TSourceCharset::Ascii:
      break;
  }
  return WideFromAscii(text);
}

// One character (a surrogate pair counts as one) in the ANSI code page, with
// the system's best fit and its default character for what it lacks.
std::string AnsiCharacter(const wchar_t* character, int units) {
  char bytes[16];
  int size = WideCharToMultiByte(CP_ACP, 0, character, units, bytes, sizeof bytes, nullptr,
                                 nullptr);
  if (size <= 0) return "?";
  return std::string(bytes, static_cast<size_t>(size));
}

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Wide text in the ANSI code page, at most max_bytes of it.
std::string AnsiFromWide(const std::wstring& wide, size_t max_bytes) {
  std::string ansi;
  if (wide.empty()) return ansi;
  int units = static_cast<int>(wide.size());
  int needed = WideCharToMultiByte(CP_ACP, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  // Text that fits is converted in one call; the slower loop runs only when something must be cut.
  if (needed > 0 && static_cast<size_t>(needed) <= max_bytes) {
    ansi.resize(static_cast<size_t>(needed));
    WideCharToMultiByte(CP_ACP, 0, wide.data(), units, &ansi[0], needed, nullptr, nullptr);
    return ansi;
  }
  // Too long: character by character, so that the cut falls between
  // characters whatever the code page's lead bytes are.
  for (size_t i = 0; i < wide.size();) {
    // Both halves of a surrogate pair must go into one call, since neither half alone is a
    // character the system can convert.
    int pair = IsHighSurrogate(wide[i]) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1]) ? 2 : 1;
    std::string character = AnsiCharacter(&wide[i], pair);
    // Stops at the first character that does not fit, even if a shorter one follows. With three
    // two-byte characters and a limit of 5, two are kept and the result is 4 bytes long.
    if (ansi.size() + character.size() > max_bytes) break;
    ansi += character;
    i += static_cast<size_t>(pair);
  }
  return ansi;
}

}  // namespace

std::string ToAnsiText(std::string_view text, TSourceCharset from, size_t max_bytes) {
  return AnsiFromWide(WideFrom(text, from), max_bytes);
}

std::string CutAnsiText(std::string_view text, size_t max_bytes) {
  // Text within the limit is returned byte for byte; only longer text makes the round trip through
  // UTF-16, which can change bytes the code page does not map.
  if (text.size() <= max_bytes) return std::string(text);
  return AnsiFromWide(WideFrom(text, CP_ACP), max_bytes);
}

std::string Utf8FromCodePage(std::string_view text, unsigned code_page) {
  std::wstring wide = WideFrom(text, static_cast<UINT>(code_page));
  // The view points into the local string, which lives until the UTF-8 copy has been made.
  return Utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::string Utf8FromAnsi(std::string_view text) { return Utf8FromCodePage(text, CP_ACP); }

std::wstring WideFromUtf8(std::string_view utf8) {
  std::u16string wide = Utf16FromUtf8(utf8);
  return std::wstring(reinterpret_cast<const wchar_t*>(wide.data()), wide.size());
}

std::string Utf8FromWide(std::wstring_view wide) {
  return Utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}
