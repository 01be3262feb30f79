// CD-Text: the names a disc carries in its lead-in, as READ TOC/PMA/ATIP
// format 5 returns them. Packs of 18 bytes (type, track, sequence number,
// block/character position, 12 text bytes, CRC-16); packs whose CRC fails are
// dropped, and a text that lost a pack is dropped with it rather than shown
// cut. Plain functions on bytes, no state, no Windows: any input decodes
// without reading past it, and every text is at most kCdTextMaxFieldBytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "metadata/disc_names.h"

constexpr size_t kCdTextPackBytes = 18;
constexpr size_t kCdTextPayloadBytes = 12;
constexpr size_t kCdTextHeaderBytes = 4;  // READ TOC's data length and two reserved bytes
constexpr unsigned kCdTextMaxBlocks = 8;
// The longest value cdplayer.ini gives back, so a stored name reads back whole.
constexpr size_t kCdTextMaxFieldBytes = 254;

// Character codes of a block (its size information).
constexpr uint8_t kCdTextLatin1 = 0x00;
constexpr uint8_t kCdTextAscii = 0x01;
constexpr uint8_t kCdTextMsJis = 0x80;

// The text fields kept, by pack type 0x80-0x85 and 0x8E.
enum class TCdTextField : unsigned { Title, Performer, Songwriter, Composer, Arranger, Message, Code, Count };

// One language block. Entry 0 of each field is the disc (album; for Code the
// UPC/EAN), entry n track n as the packs number it (for Code the ISRC): a disc
// from track 2 has no entry 1. Texts are the disc's bytes in the block's
// character code, without terminator.
struct TCdTextBlock {
  uint8_t Number = 0;          // 0..7
  uint8_t CharacterCode = 0;   // kCdTextLatin1, kCdTextAscii, kCdTextMsJis or another value
  uint8_t Language = 0;        // EBU language code; 0 when not given
  bool HasSizeInfo = false;    // the 0x8F packs giving code and language were read
  std::string Text[static_cast<unsigned>(TCdTextField::Count)][kMaxDiscEntries];

  const std::string& Of(TCdTextField field, unsigned track) const {
    return Text[static_cast<unsigned>(field)][track];
  }
  bool DoubleByte() const { return CharacterCode == kCdTextMsJis; }
};

// CRC-16 of a pack (x^16 + x^12 + x^5 + 1 over bytes 0-15, inverted), as
// stored big-endian in bytes 16-17.
uint16_t CdTextPackCrc(const uint8_t* pack);

// The packs of a reply or a file: skips a 4-byte READ TOC header when one is
// there (length % 18 == 4 and a pack type follows), ignores a last partial pack
// (cdrecord-style files end in one extra byte). Returns the offset of the first
// pack and sets count.
size_t LocateCdTextPacks(const uint8_t* data, size_t size, size_t& count);

// Every block that holds at least one good text pack, by block number.
std::vector<TCdTextBlock> DecodeCdText(const uint8_t* data, size_t size);

// The block to show: the first whose language is the given EBU code (0: none
// wanted), else the lowest-numbered one. Null when there is none.
const TCdTextBlock* ChooseCdTextBlock(const std::vector<TCdTextBlock>& blocks, uint8_t language);

// Turns a block's bytes into UTF-8.
using TCdTextConverter = std::string (*)(const std::string& text, uint8_t character_code);
// MS-JIS (code page 932) as UTF-8: the system's table, handed in.
using TMsJisDecoder = std::string (*)(const std::string& text);
// A block's text as UTF-8 by its character code: ISO 8859-1 and MS-JIS as
// such, ASCII and codes not known here with every byte above 0x7F as "?".
// Always valid UTF-8.
std::string CdTextUtf8(const std::string& text, uint8_t character_code, TMsJisDecoder ms_jis);

// The disc's names in a block for the tracks first_track..last_track of its
// TOC: album and artist from the disc's title and performer, each track's
// title, and as a track's artist its performer when that differs from the
// disc's; as composer (the disc's at index 0) the composer, else the
// songwriter; each track's ISRC and the disc's UPC/EAN as its catalogue
// number. Converted, then without control characters. Valid when at least
// one of these tracks has a title.
TDiscNames CdTextNames(const TCdTextBlock& block, unsigned first_track, unsigned last_track,
                       TCdTextConverter convert);

// The EBU language code CD-Text uses for a Windows primary language id (the
// low 10 bits of a LANGID); 0 for a language without one here.
uint8_t CdTextLanguageOfPrimaryLanguage(unsigned primary_language);
