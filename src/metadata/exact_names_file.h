// The text of the plug-in's own file of exact disc names, which sits beside
// cdplayer.ini: UTF-8, one section per disc named as the disc's cdplayer.ini
// section, "key=value" lines in it. Lines before the first section and lines
// that are neither a section nor a "key=value" line (comments) are kept as
// they are. Plain functions on text; the file access is the caller's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The file is never written larger than this: names are bounded
// (kMaxNameBytes), so this holds thousands of discs, and it stays far below
// the 64 MiB the store reads.
constexpr size_t kMaxExactNamesFileBytes = 16u << 20;

// One disc's keys and values, in file order.
using TExactValues = std::vector<std::pair<std::string, std::string>>;

// The value of key; empty when the values have no such key.
const std::string& ExactValue(const TExactValues& values, std::string_view key);

// The values of the section named `section` (ASCII case ignored); empty when
// the file has none. The first of repeated keys counts.
TExactValues ExactSectionValues(std::string_view file_text, std::string_view section);

// The file's text with the section's lines replaced by values, in place, or
// at the end for a new section; without the section when values is empty.
// Every other line is kept byte for byte. A value loses its control
// characters, so that it stays on its line.
std::string WithExactSection(std::string_view file_text, std::string_view section, const TExactValues& values);
