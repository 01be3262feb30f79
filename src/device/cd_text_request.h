// Reading a disc's CD-Text: READ TOC/PMA/ATIP format 5 asked first for its
// 4-byte header, whose data length says how much the whole answer is, then
// for the whole answer. The transport is handed in, so the same steps run for
// every way of reaching a drive.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Sends one format-5 request for allocation bytes into buffer (at least
// allocation bytes); true when the drive delivered, with received set to the
// bytes it wrote.
using TCdTextRequest = std::function<bool(uint8_t* buffer, uint16_t allocation, uint32_t& received)>;

// Longest answer one request can ask for: the 16-bit allocation, in whole packs.
constexpr uint16_t kCdTextMaxAnswerBytes = 4 + (0xFFFF - 4) / 18 * 18;

// The packs (header removed, whole packs only). False when a request failed;
// true with no packs when the header announces none.
bool ReadCdTextAnswer(const TCdTextRequest& request, std::vector<uint8_t>& packs);
