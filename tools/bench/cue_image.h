// CUE/BIN disc images: a second audio source for the virtual drive and the
// demo disc's file form. One BINARY file holds raw 2352-byte sectors, its
// sector k being LBA k; the sheet gives the tracks' INDEX 01 positions in it.
// Paths are UTF-8, opened by their wide names on Windows; a sheet that is not UTF-8 has
// its FILE and CDTEXTFILE names read as ISO 8859-1, as its texts.
#pragma once

#include "disc_model.h"

#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Raw sectors read from a BIN file on demand, so a full-size image costs no
// memory. Safe to share between threads and drives.
class BinImage {
 public:
  // Empty (Open fails) until opened.
  bool Open(const std::string& path);
  uint32_t SectorCount() const { return sector_count_; }
  // The file's size; its bytes past the last whole sector are not read.
  uint64_t ByteCount() const { return byte_count_; }
  // Copies count sectors from lba on into out (count x 2352 bytes); false
  // when they are not all in the file or the file cannot be read.
  bool ReadSectors(uint32_t lba, uint32_t count, uint8_t* out) const;

 private:
  mutable std::mutex mutex_;
  mutable std::ifstream file_;
  uint32_t sector_count_ = 0;
  uint64_t byte_count_ = 0;
};

struct CueTrack {
  unsigned number = 0;
  bool audio = true;  // AUDIO; false for MODE1/2352
  uint8_t control = 0;  // from FLAGS (DCP, PRE, 4CH) and the track type
  uint32_t index01_lba = 0;
  bool has_index00 = false;      // the track has a pregap in the BIN
  uint32_t index00_lba = 0;
  unsigned session = 1;          // 2 after "REM SESSION 02": an enhanced CD's data
  std::string title, performer;  // TITLE, PERFORMER, in UTF-8
};

struct CueSheet {
  std::string bin_file;  // as written in FILE, in UTF-8, relative to the sheet's folder
  std::vector<CueTrack> tracks;
  std::string cd_text_file;      // CDTEXTFILE, in UTF-8, relative to the sheet's folder; empty without
  std::string title, performer;  // TITLE, PERFORMER before the first TRACK: the disc's, in UTF-8
  bool utf8 = false;             // the sheet was read as UTF-8, else as ISO 8859-1
};

// Parses the sheets this bench reads and writes and those of real discs: one
// FILE "x.bin" BINARY, TRACK nn AUDIO or MODE1/2352 numbered on from the
// first (which may be 2 or later), INDEX 01 mm:ss:ff (INDEX 00 marks a
// track's pregap; audio before track 1 is an INDEX 00 at 00:00:00 with INDEX
// 01 later; other indexes are ignored), FLAGS, TITLE and PERFORMER of the
// disc and of each track, CDTEXTFILE "x.cdt", "REM SESSION 02" before the
// data track of an enhanced CD, and other REM lines, SONGWRITER, CATALOG and
// ISRC, which are ignored. A sheet that is valid UTF-8 (with a byte-order mark
// or without) is read as UTF-8, any other as ISO 8859-1.
// PREGAP, POSTGAP, a second FILE or another file or track type are refused,
// and so are an empty sheet, a UTF-16 one and binary data. On failure returns
// false and sets error to one line, "line N: what" where a line is at fault;
// outside bytes in it are escaped and cut short.
bool ParseCueSheet(std::string_view text, CueSheet& sheet, std::string& error);

// Loads a sheet and its BIN into a disc whose audio comes from the BIN; the
// lead-out is the BIN's sector count, the serial a hash of the sheet. The
// tracks of a second session lie on the disc as an enhanced CD has them:
// their BIN holds no session gap, so they start 11400 sectors after the
// audio ends (where the session's first index stands in the BIN). Refuses a
// disc no CD could hold: its lead-out past 99:59:74, or a track past 99. Its
// CD-Text is the CDTEXTFILE's packs (with or without the READ TOC header), or
// else packs built from the sheet's TITLE and PERFORMER lines, if any: one
// block in ISO 8859-1 when that holds every text, else in MS-JIS (Japanese,
// and Greek and Cyrillic too); a sheet whose texts neither holds is refused.
// The error names the file at fault. A BIN that ends in part of a sector is
// used up to its last whole one, and warning (when given) says so; it is
// empty otherwise.
bool LoadCueImage(const std::string& cue_path, DiscModel& disc, std::string& error,
                  std::string* warning = nullptr);

// The sheet text of disc for a BIN named bin_name, with a CDTEXTFILE line when
// cd_text_name is not empty.
std::string CueSheetText(const DiscModel& disc, const std::string& bin_name, const std::string& cd_text_name = "");

// Writes <directory>/<base_name>.cue and .bin for disc: its audio sectors
// (from its image, or the deterministic pattern) and, for data tracks, mode-1
// sectors with sync and header and zero user data; and the disc's CD-Text
// packs as <base_name>.cdt when it has any.
bool WriteCueImage(const DiscModel& disc, const std::string& directory, const std::string& base_name,
                   std::string& error);

// Writes <directory>/<base_name>.cue with disc's tracks and <base_name>.bin
// holding audio as it is (sector k being LBA k), for discs whose audio a test
// makes itself, such as noise; the disc's own image, pattern and CD-Text are
// not used.
bool WriteCueImageOfAudio(const DiscModel& disc, const std::vector<uint8_t>& audio, const std::string& directory,
                          const std::string& base_name, std::string& error);
