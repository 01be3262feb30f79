// CD-Text packs built from names, as a disc's lead-in carries them: title and
// performer packs of every block and each block's size information, with
// correct sequence numbers, character positions and CRCs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CdTextBlockNames {
  uint8_t character_code = 0x00;  // ISO 8859-1; 0x01 ASCII, 0x80 MS-JIS (double-byte: texts in whole pairs)
  uint8_t language = 0x09;        // EBU code, 0x09 English
  // Entry 0 is the disc, entry t track t; missing entries are empty, and
  // entries before the disc's first track get no string. A type whose texts
  // are all empty gets no packs.
  std::vector<std::string> titles;
  std::vector<std::string> performers;
  std::vector<std::string> songwriters;
  std::vector<std::string> composers;
  std::vector<std::string> codes;  // the disc's UPC/EAN, the tracks' ISRCs; single-byte in any block
};

// The packs of blocks 0, 1, ... in order, without the READ TOC header, for a
// disc whose tracks start at first_track. The size information names tracks
// first_track to the largest entry of any list.
std::vector<uint8_t> BuildCdTextPacks(const std::vector<CdTextBlockNames>& blocks, unsigned first_track = 1);

// packs behind the 4-byte header READ TOC format 5 returns.
std::vector<uint8_t> WithCdTextHeader(const std::vector<uint8_t>& packs);
