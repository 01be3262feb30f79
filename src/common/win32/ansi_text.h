// Text from outside sources (CDDB servers, CD-Text packs) in the ANSI code
// page of the system the plug-in runs on (CP_ACP), which is what the host
// shows and what cdplayer.ini has always held.
//
// Any thread; no state. Never fails: bytes that are not valid in the source
// character set, and characters the ANSI code page lacks, come out as the
// system's best fit or "?". The result is never a broken multi-byte
// sequence, and it is at most max_bytes long, cut only between characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class TSourceCharset {
  Utf8,
  Latin1,    // ISO 8859-1
  Ascii,     // bytes above 0x7F are not characters and become "?"
  ShiftJis,  // MS-JIS, code page 932
};

std::string ToAnsiText(std::string_view text, TSourceCharset from, size_t max_bytes);

// Text already in the ANSI code page, cut to at most max_bytes between
// characters, for buffers of a fixed size.
std::string CutAnsiText(std::string_view text, size_t max_bytes);

// The names' UTF-8 in the ANSI code page, at most max_bytes, cut between characters.
inline std::string AnsiFromUtf8(std::string_view utf8, size_t max_bytes = std::string::npos) {
  return ToAnsiText(utf8, TSourceCharset::Utf8, max_bytes);
}
// Text of a Windows code page (CP_ACP for the ANSI one) as UTF-8; what the
// code page does not map comes out as the system's default for it.
std::string Utf8FromCodePage(std::string_view text, unsigned code_page);
std::string Utf8FromAnsi(std::string_view text);

// The host's wide (UTF-16) text and the names' UTF-8.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);
