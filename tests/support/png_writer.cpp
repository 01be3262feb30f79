/*
 * Builds a PNG by wrapping bytes in layers: pixel rows gain a filter byte, the rows become a zlib
 * stream ending in its Adler-32, and that stream becomes a chunk ending in its CRC-32. Each layer
 * appends to a byte vector, and multi-byte numbers are big-endian except the lengths inside
 * deflate blocks.
 */
#include "png_writer.h"

#include <algorithm>
#include <array>

namespace {

// Entry n is byte n after eight steps through the reflected CRC-32 polynomial, which lets Crc32
// take a whole byte per lookup.
std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

void PutBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  PutBigEndian32(out, static_cast<uint32_t>(data.size()));
  // The CRC covers type and data but not the length, so its start is noted after the length is
  // written.
  const size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBigEndian32(out, Crc32(out.data() + type_at, out.size() - type_at));
}

// A zlib stream of stored deflate blocks (each at most 65535 bytes).
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out = {0x78, 0x01};
  size_t at = 0;
  // The body runs at least once, so empty input still gets the final block a deflate stream needs.
  do {
    const size_t length = std::min<size_t>(raw.size() - at, 65535);
    const bool last = at + length == raw.size();
    // The final-block flag: 70000 bytes become a block of 65535 with flag 0 and one of 4465 with
    // flag 1. The length follows low byte first, then its complement.
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<uint8_t>(length));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(~length));
    out.push_back(static_cast<uint8_t>(~length >> 8));
    out.insert(out.end(), raw.begin() + at, raw.begin() + at + length);
    at += length;
  } while (at < raw.size());
  PutBigEndian32(out, Adler32(raw.data(), raw.size()));
  return out;
}

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
  static const std::array<uint32_t, 256> table = MakeCrcTable();
  // Undoes the inversion of an earlier result, so passing that result as crc continues the
  // checksum over the next piece of data.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t Adler32(const uint8_t* data, size_t size) {
  uint32_t a = 1, b = 0;
  for (size_t i = 0; i < size; ++i) {
    // Reducing at each step keeps both sums below 65521, so they cannot overflow and each fits 16
    // bits of the result.
    a = (a + data[i]) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb) {
  const size_t row_bytes = size_t{width} * 3;
  if (width == 0 || height == 0 || rgb.size() != row_bytes * height) return {};

  std::vector<uint8_t> header;
  PutBigEndian32(header, width);
  PutBigEndian32(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter, no interlace

  std::vector<uint8_t> scanlines;
  // One extra byte per row for the filter type: a 2 x 2 image grows from 12 bytes to 14.
  scanlines.reserve((row_bytes + 1) * height);
  for (uint32_t y = 0; y < height; ++y) {
    scanlines.push_back(0);  // filter type None
    auto row = rgb.begin() + static_cast<std::ptrdiff_t>(row_bytes * y);
    scanlines.insert(scanlines.end(), row, row + static_cast<std::ptrdiff_t>(row_bytes));
  }

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", StoredZlib(scanlines));
  PutChunk(png, "IEND", {});
  return png;
}
