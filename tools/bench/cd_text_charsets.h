// A CUE sheet's TITLE and PERFORMER texts (UTF-8) in the character codes of
// CD-Text blocks. Portable; MS-JIS comes from the system's own table, iconv's
// CP932 natively and code page 932 on Windows, so that under Wine the packs
// hold what the plug-in's MultiByteToWideChar(932) reads back.
#pragma once

#include <string>
#include <string_view>

// False when a character of utf8 is not in the code (or utf8 is not valid).
using TCharsetEncoder = bool (*)(std::string_view utf8, std::string& out);

// ISO 8859-1: U+0000 to U+00FF, one byte each.
bool Latin1OfUtf8(std::string_view utf8, std::string& latin1);
// MS-JIS (code page 932): one byte for ASCII and half-width katakana, two for
// the rest of JIS X 0208 and its extensions (kanji, kana, Greek, Cyrillic, ...).
bool MsJisOfUtf8(std::string_view utf8, std::string& ms_jis);

// The first character of utf8 that encode cannot take, as "U+00F6"; empty when
// it takes them all.
std::string FirstCharacterOutside(std::string_view utf8, TCharsetEncoder encode);
