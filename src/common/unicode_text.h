// Unicode text as the names keep it (UTF-8) and as the host's wide
// interfaces take it (UTF-16), with the conversions from the single-byte
// character sets that sources deliver. Portable; any thread; no state.
//
// Every function here accepts any bytes: what is not valid UTF-8 (or a lone
// surrogate in UTF-16) comes out as U+FFFD, so the result is always valid.
// Cuts fall between characters: a multi-byte sequence or a surrogate pair is
// never split.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr char32_t kReplacementCharacter = 0xFFFD;

// ISO 8859-1: every byte is the character of the same number.
std::string Utf8FromLatin1(std::string_view text);
// ASCII: bytes above 0x7F are not characters and become "?".
std::string Utf8FromAscii(std::string_view text);
// The text with every byte that does not belong to a well-formed UTF-8
// character (overlong forms and surrogates included) replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

std::u16string Utf16FromUtf8(std::string_view text);
std::string Utf8FromUtf16(std::u16string_view text);

// The longest start of valid text that is at most max_bytes (UTF-8) or
// max_units (UTF-16) long and ends between characters.
std::string_view CutUtf8(std::string_view text, size_t max_bytes);
std::u16string_view CutUtf16(std::u16string_view text, size_t max_units);
