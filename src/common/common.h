// Helpers shared by several subsystems. Case folding is ASCII-only on purpose:
// names and keys are 8-bit ANSI texts, and only A-Z / a-z may change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

char AsciiLower(char c);
char AsciiUpper(char c);
std::string AsciiLowerCase(std::string_view text);
std::string AsciiUpperCase(std::string_view text);
bool AsciiEqualNoCase(std::string_view a, std::string_view b);

// Decimal text of an unsigned or signed value.
std::string DecimalText(uint32_t value);
std::string SignedDecimalText(int64_t value);
// Eight lower-case hexadecimal digits with leading zeros.
std::string Hex8(uint32_t value);

// Reads a whole optional-signed decimal integer; false when the text is not one
// or its value lies outside low..high.
bool ParseDecimalInRange(std::string_view text, int64_t low, int64_t high, int64_t& value);
// The same for the range of a signed 32-bit integer.
bool ParseInt32(std::string_view text, int32_t& value);
