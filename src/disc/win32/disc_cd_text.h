// The CD-Text of the disc in a track name's drive, read through the drive's
// table: one open, the CD-Text request, close. Host's thread. False,
// silently, when the drive has no settings, does not open, or gives no
// CD-Text (a disc without it, a drive that refuses, a failed request).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

bool ReadDiscCdText(std::string_view track_name, std::vector<uint8_t>& packs);
