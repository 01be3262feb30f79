// The file of exact names is the plug-in's, but anyone may edit it: any text
// reads without a crash, a section written into it reads back as written
// (values without their control characters), and every other section reads
// as it did before.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "metadata/exact_names_file.h"

namespace {

std::string WithoutControls(const std::string& text) {
  std::string kept;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) kept += c;
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The input's first line names another section to compare; its values are
  // the text's own first section's, written under a name of our own.
  const std::string other(text.substr(0, text.find('\n')));
  const std::string section = "7E5800A1";
  TExactValues values = ExactSectionValues(text, other.size() > 2 ? other.substr(1, other.size() - 2) : other);
  values.emplace_back("0", std::string(text.substr(0, 40)));
  const std::string written = WithExactSection(text, section, values);

  TExactValues read = ExactSectionValues(written, section);
  TExactValues expected;
  for (const auto& [key, value] : values) {
    // A key with "=" or a line end in it reads as another key; only ours are written.
    if (key.find_first_of("=\r\n") != std::string::npos || (!key.empty() && key[0] == '[')) return 0;
    bool repeated = false;
    for (const auto& entry : expected) repeated = repeated || entry.first == key;
    if (!repeated) expected.emplace_back(key, WithoutControls(value));
  }
  FUZZ_REQUIRE(read == expected);
  if (other.size() > 2 && other.front() == '[' && other.back() == ']') {
    const std::string name = other.substr(1, other.size() - 2);
    bool same_name = name.size() == section.size();
    for (size_t i = 0; same_name && i < name.size(); ++i)
      same_name = (name[i] | 0x20) == (section[i] | 0x20);
    if (!same_name && name.find(']') == std::string::npos)
      FUZZ_REQUIRE(ExactSectionValues(written, name) == ExactSectionValues(text, name));
  }
  return 0;
}
