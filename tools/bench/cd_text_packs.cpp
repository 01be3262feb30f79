/*
 * Lays out names as CD-Text packs, block by block. The texts of one type are joined into a byte
 * stream and cut into payloads; three size information packs follow at the end of the block.
 * BuildCdTextPacks makes the text packs of all blocks first, because each block's size information
 * lists the last sequence numbers and languages of all of them. Sequence numbers and then CRCs are
 * filled in last, when the order of the packs is final.
 */
#include "cd_text_packs.h"

#include <algorithm>

#include "metadata/cd_text/cd_text.h"

namespace {

constexpr uint8_t kTitleType = 0x80;
constexpr uint8_t kPerformerType = 0x81;
constexpr uint8_t kSongwriterType = 0x82;
constexpr uint8_t kComposerType = 0x83;
constexpr uint8_t kCodeType = 0x8E;
constexpr uint8_t kSizeInfoType = 0x8F;

using Pack = std::vector<uint8_t>;  // 16 bytes until the CRC is added

// One block's packs in output order; type_counts is indexed by pack type minus 0x80.
struct BlockPacks {
  std::vector<Pack> packs;
  uint8_t type_counts[16] = {};
};

void AddTextPacks(const std::vector<std::string>& texts, unsigned first_track, uint8_t type, unsigned block,
                  bool double_byte, BlockPacks& out) {
  if (std::all_of(texts.begin(), texts.end(), [](const std::string& t) { return t.empty(); })) return;
  unsigned unit = double_byte ? 2 : 1;
  // The stream of every text with its terminator, and for each byte the text
  // it belongs to and the characters of that text before it.
  std::vector<uint8_t> stream;
  std::vector<unsigned> owner, position;
  // Goes from the disc's entry straight to the first track: with first_track 5 the order is 0, 5,
  // 6 and so on.
  for (unsigned t = 0; t < texts.size(); t = t == 0 ? std::max(first_track, 1u) : t + 1) {
    std::string text = texts[t];
    // Single-byte characters in a double-byte block (MS-JIS has ASCII and
    // half-width katakana) can leave a text odd: a NUL makes it whole pairs,
    // so that the terminator stays on a pair boundary.
    if (text.size() % unit != 0) text += '\0';
    text += std::string(unit, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
      stream.push_back(static_cast<uint8_t>(text[i]));
      owner.push_back(t);
      // Counted in characters, so a double-byte text advances by one for every two bytes.
      position.push_back(static_cast<unsigned>(i / unit));
    }
  }
  for (size_t start = 0; start < stream.size(); start += kCdTextPayloadBytes) {
    Pack pack(16, 0);
    pack[0] = type;
    // Track and position describe the first payload byte. With "Hello" for the disc and "Goodbye"
    // for track 1, the second pack starts at stream byte 12, the last "e": track 1, position 6.
    pack[1] = static_cast<uint8_t>(owner[start]);
    // Bit 7 marks double-byte text, bits 4 to 6 hold the block and the low four bits the position,
    // capped at 15. MS-JIS in block 1 at position 6 gives 0x96.
    pack[3] = static_cast<uint8_t>((double_byte ? 0x80 : 0) | block << 4 | std::min(position[start], 15u));
    for (size_t i = 0; i < kCdTextPayloadBytes && start + i < stream.size(); ++i) pack[4 + i] = stream[start + i];
    out.packs.push_back(pack);
    ++out.type_counts[type - 0x80];
  }
}

// Takes a copy, widens it for the two CRC bytes and stores them high byte first. The sequence
// number must be set before this call, as the CRC covers it.
void AppendWithCrc(Pack pack, std::vector<uint8_t>& out) {
  pack.resize(kCdTextPackBytes);
  uint16_t crc = CdTextPackCrc(pack.data());
  pack[16] = static_cast<uint8_t>(crc >> 8);
  pack[17] = static_cast<uint8_t>(crc);
  out.insert(out.end(), pack.begin(), pack.end());
}

}  // namespace

std::vector<uint8_t> BuildCdTextPacks(const std::vector<CdTextBlockNames>& blocks, unsigned first_track) {
  size_t last_track = 0;
  for (const CdTextBlockNames& names : blocks)
    last_track = std::max({last_track, names.titles.size(), names.performers.size(), names.songwriters.size(),
                           names.composers.size(), names.codes.size()});
  // Entry 0 is the disc, so a longest list of 13 entries means last track 12.
  last_track = last_track > 0 ? last_track - 1 : 0;

  std::vector<BlockPacks> built(blocks.size());
  uint8_t last_sequence[8] = {}, languages[8] = {};
  // The block number has three bits and the tables below have eight entries; blocks beyond the
  // eighth are left out.
  for (unsigned b = 0; b < blocks.size() && b < 8; ++b) {
    bool double_byte = blocks[b].character_code == kCdTextMsJis;
    AddTextPacks(blocks[b].titles, first_track, kTitleType, b, double_byte, built[b]);
    AddTextPacks(blocks[b].performers, first_track, kPerformerType, b, double_byte, built[b]);
    AddTextPacks(blocks[b].songwriters, first_track, kSongwriterType, b, double_byte, built[b]);
    AddTextPacks(blocks[b].composers, first_track, kComposerType, b, double_byte, built[b]);
    AddTextPacks(blocks[b].codes, first_track, kCodeType, b, false, built[b]);
    built[b].type_counts[kSizeInfoType - 0x80] = 3;
    // The three size packs count too: 20 text packs give a last sequence number of 22.
    last_sequence[b] = static_cast<uint8_t>(built[b].packs.size() + 3 - 1);
    languages[b] = blocks[b].language;
  }

  std::vector<uint8_t> out;
  for (unsigned b = 0; b < blocks.size() && b < 8; ++b) {
    // 4 bytes of code and track range, 16 pack counts, 8 last sequence numbers and 8 languages: 36
    // bytes, three payloads of 12.
    uint8_t info[36] = {};
    info[0] = blocks[b].character_code;
    info[1] = static_cast<uint8_t>(first_track);
    info[2] = static_cast<uint8_t>(last_track);
    std::copy(built[b].type_counts, built[b].type_counts + 16, info + 4);
    std::copy(last_sequence, last_sequence + 8, info + 20);
    std::copy(languages, languages + 8, info + 28);
    for (unsigned part = 0; part < 3; ++part) {
      Pack pack(16, 0);
      pack[0] = kSizeInfoType;
      pack[1] = static_cast<uint8_t>(part);
      pack[3] = static_cast<uint8_t>(b << 4);
      std::copy(info + 12 * part, info + 12 * part + 12, pack.begin() + 4);
      built[b].packs.push_back(pack);
    }
    // Starts at 0 again in each block, which is what last_sequence assumes.
    uint8_t sequence = 0;
    for (Pack& pack : built[b].packs) {
      pack[2] = sequence++;
      AppendWithCrc(pack, out);
    }
  }
  return out;
}

std::vector<uint8_t> WithCdTextHeader(const std::vector<uint8_t>& packs) {
  // The length leaves out its own two bytes but counts the two reserved ones after it: three
  // packs, 54 bytes, give 56.
  size_t length = packs.size() + 2;
  std::vector<uint8_t> out(kCdTextHeaderBytes + packs.size(), 0);
  out[0] = static_cast<uint8_t>(length >> 8);
  out[1] = static_cast<uint8_t>(length);
  std::copy(packs.begin(), packs.end(), out.begin() + kCdTextHeaderBytes);
  return out;
}
