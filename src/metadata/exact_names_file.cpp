/*
 * Reads and rewrites one named section of an INI-like text held in memory. Both directions step
 * through the text with LineAt after passing a byte order mark: reading collects the pairs of the
 * first matching section, rewriting copies the lines outside it and puts the new section where the
 * first match stood. A caller changing one key must pass the section's whole set of values, since
 * its old lines are dropped.
 */
#include "metadata/exact_names_file.h"

#include "common/common.h"
#include "metadata/stored_text.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One line of the text, its end of line included in `whole`.
struct Line {
  std::string_view content;  // without CR LF
  std::string_view whole;
};

// For an `at` below text.size(), whole holds at least one character, which is what moves the
// callers' loops forward. "A=1\r\nB" at 0 gives the content "A=1" and a whole of 5 bytes.
Line LineAt(std::string_view text, size_t at) {
  size_t end = text.find('\n', at);
  size_t next = end == std::string_view::npos ? text.size() : end + 1;
  std::string_view content = text.substr(at, (end == std::string_view::npos ? text.size() : end) - at);
  if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
  return {content, text.substr(at, next - at)};
}

bool IsSection(std::string_view line) { return !line.empty() && line.front() == '['; }

bool IsSectionNamed(std::string_view line, std::string_view section) {
  if (!IsSection(line)) return false;
  size_t close = line.find(']');
  return close != std::string_view::npos && AsciiEqualNoCase(line.substr(1, close - 1), section);
}

size_t FirstLine(std::string_view text) {
  return text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
}

std::string SectionText(std::string_view section, const TExactValues& values) {
  std::string text = "[" + std::string(section) + "]\r\n";
  for (const auto& [key, value] : values) {
    text += key;
    text += '=';
    text += DropControlCharacters(value);
    text += "\r\n";
  }
  return text;
}

}  // namespace

const std::string& ExactValue(const TExactValues& values, std::string_view key) {
  // Static, so that the reference returned for a missing key outlives the call.
  static const std::string kNone;
  for (const auto& entry : values)
    if (entry.first == key) return entry.second;
  return kNone;
}

TExactValues ExactSectionValues(std::string_view file_text, std::string_view section) {
  TExactValues values;
  bool inside = false;
  for (size_t at = FirstLine(file_text); at < file_text.size();) {
    Line line = LineAt(file_text, at);
    at += line.whole.size();
    if (IsSection(line.content)) {
      // A second section of the same name is not merged: its header ends the reading too.
      if (inside) break;
      inside = IsSectionNamed(line.content, section);
      continue;
    }
    // The split is at the first '=', so "1=a=b" gives key "1" and value "a=b".
    size_t equals = line.content.find('=');
    if (!inside || equals == std::string_view::npos) continue;
    std::string key(line.content.substr(0, equals));
    bool repeated = false;
    for (const auto& entry : values) repeated = repeated || entry.first == key;
    if (!repeated) values.emplace_back(std::move(key), std::string(line.content.substr(equals + 1)));
  }
  return values;
}

std::string WithExactSection(std::string_view file_text, std::string_view section, const TExactValues& values) {
  std::string text(file_text.substr(0, FirstLine(file_text)));
  bool inside = false, written = false;
  for (size_t at = text.size(); at < file_text.size();) {
    Line line = LineAt(file_text, at);
    at += line.whole.size();
    if (IsSection(line.content)) inside = IsSectionNamed(line.content, section);
    if (inside && IsSection(line.content) && !written) {
      if (!values.empty()) text += SectionText(section, values);
      // Set even when values is empty, so that nothing is appended at the end; a later section of
      // the same name is then dropped without a second copy being written.
      written = true;
    }
    if (inside) continue;
    text += line.whole;
    // A last line without its end would run into a section appended after it.
    if (at == file_text.size() && line.whole.back() != '\n') text += line.whole.back() == '\r' ? "\n" : "\r\n";
  }
  if (!written && !values.empty()) text += SectionText(section, values);
  return text;
}
