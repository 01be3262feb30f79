/*
 * Folds ASCII case, formats numbers and parses signed decimals, without keeping any state. The
 * case-blind comparison folds both sides one character at a time and builds no copies; the 32-bit
 * parser hands its bounds to the ranged one and only narrows the result.
 */
#include "common/common.h"

#include <algorithm>
#include <cstdio>
#include <limits>

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string AsciiLowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = AsciiLower(c);
  return result;
}

std::string AsciiUpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = AsciiUpper(c);
  return result;
}

bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

std::string DecimalText(uint32_t value) { return std::to_string(value); }

std::string SignedDecimalText(int64_t value) { return std::to_string(value); }

std::string Hex8(uint32_t value) {
  // Eight digits hold the largest 32-bit value; the ninth byte is the terminating zero.
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return text;
}

bool ParseDecimalInRange(std::string_view text, int64_t low, int64_t high, int64_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Empty text and a lone sign end here.
  if (i == text.size()) return false;
  // Digits beyond the larger bound's magnitude can only overflow: stop there.
  const int64_t limit = std::max(high, -low);
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > limit) return false;
  }
  int64_t result = negative ? -magnitude : magnitude;
  // The loop's limit fits only the wider side: with 32-bit signed bounds, 2147483648 passes the
  // loop but fails here, while -2147483648 is accepted.
  if (result < low || result > high) return false;
  // The caller's value stays untouched on every failure.
  value = result;
  return true;
}

bool ParseInt32(std::string_view text, int32_t& value) {
  int64_t wide = 0;
  if (!ParseDecimalInRange(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), wide))
    return false;
  value = static_cast<int32_t>(wide);
  return true;
}
