// AccurateRip's public list of drives' read offsets (DriveOffsets.bin):
// records of 69 bytes, each a signed 16-bit little-endian offset in samples,
// the drive's name in 32 bytes padded with zeros ("VENDOR - PRODUCT" as the
// drive's INQUIRY spells them), a 32-bit little-endian count of submissions
// and 31 bytes the list uses for its own notes. Read strictly: a damaged list
// gives no offset at all rather than a wrong one. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/toc.h"

constexpr size_t kDriveOffsetRecordBytes = 69;

struct TDriveOffsetEntry {
  int32_t Offset = 0;
  std::string Name;
  uint32_t Submissions = 0;
};

// False, with error naming the record at fault and no entry kept, for an
// empty list, a length that is not whole records, a name that is empty or
// not printable text, or an offset beyond kMaxReadOffset.
bool ParseDriveOffsets(const uint8_t* data, size_t bytes, std::vector<TDriveOffsetEntry>& entries,
                       std::string& error);

// The record bytes of entries (for the list's stand-in and for tests).
std::vector<uint8_t> DriveOffsetsBytes(const std::vector<TDriveOffsetEntry>& entries);

// The entry of the drive whose INQUIRY gave vendor and product, compared as
// the list spells names: ASCII case and runs of blanks do not count. The
// most submitted one when the list names the drive twice; null when it does
// not name it.
const TDriveOffsetEntry* FindDriveOffset(const std::vector<TDriveOffsetEntry>& entries, std::string_view vendor,
                                         std::string_view product);
