// CD-Text comes from any disc and any drive; every byte string must decode
// safely, no text may outgrow its limit, and every name is valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/unicode_text.h"
#include "metadata/cd_text/cd_text.h"

namespace {

// MS-JIS at most doubles in UTF-8 here; the system's table gives three bytes for two.
std::string Twice(const std::string& text) { return text + text; }
std::string ToUtf8(const std::string& text, uint8_t code) { return CdTextUtf8(text, code, Twice); }

// A name goes into a one-line cdplayer.ini value.
bool HasControlCharacter(const std::string& name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so the sanitizer sees any read past it.
  std::vector<uint8_t> bytes(data, data + size);
  // Random bytes almost never carry a right CRC; an odd last byte makes every
  // pack's CRC right so that the fuzzer reaches the text decoding.
  if (size > 0 && (data[size - 1] & 1)) {
    size_t count = 0;
    size_t offset = LocateCdTextPacks(bytes.data(), bytes.size(), count);
    for (size_t i = 0; i < count; ++i) {
      uint8_t* pack = bytes.data() + offset + i * kCdTextPackBytes;
      uint16_t crc = CdTextPackCrc(pack);
      pack[16] = static_cast<uint8_t>(crc >> 8);
      pack[17] = static_cast<uint8_t>(crc);
    }
  }
  std::vector<TCdTextBlock> blocks = DecodeCdText(bytes.data(), bytes.size());
  if (blocks.size() > kCdTextMaxBlocks) __builtin_trap();
  unsigned previous = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    const TCdTextBlock& block = blocks[b];
    if (block.Number >= kCdTextMaxBlocks || (b > 0 && block.Number <= previous)) __builtin_trap();
    previous = block.Number;
    size_t total = 0;
    for (const auto& field : block.Text)
      for (const std::string& text : field) {
        if (text.size() > kCdTextMaxFieldBytes) __builtin_trap();
        total += text.size();
      }
    // Texts come from the packs' payload bytes, so together they can never
    // be more than the input (a TAB copies a text, hence the factor).
    if (total > size * kMaxDiscEntries) __builtin_trap();
    TDiscNames names = CdTextNames(block, 1, 99, ToUtf8);
    // A name is at most its text in UTF-8: three bytes for each byte that is no character.
    constexpr size_t kMaxName = 3 * kCdTextMaxFieldBytes;
    for (unsigned t = 0; t <= kMaxDiscEntries; ++t)
      for (const std::string* name : {&names.TrackTitles[t], &names.TrackArtists[t], &names.TrackComposers[t],
                                      &names.TrackIsrcs[t]})
        if (name->size() > kMaxName || HasControlCharacter(*name) || ValidUtf8(*name) != *name) __builtin_trap();
    if (HasControlCharacter(names.Artist) || HasControlCharacter(names.Album)) __builtin_trap();
    if (!names.TrackTitles[0].empty() || !names.TrackTitles[kMaxDiscEntries].empty()) __builtin_trap();
  }
  ChooseCdTextBlock(blocks, 0x09);
  return 0;
}
