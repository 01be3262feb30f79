// A minimal PNG encoder for test screenshots: 8-bit RGB, no filtering, the image
// data in uncompressed deflate blocks. Big files, but no library needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// `rgb` holds width * height * 3 bytes, rows top to bottom. Empty result when the
// sizes do not match or are zero.
std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb);

// The checksums PNG and zlib prescribe, exposed for tests.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t Adler32(const uint8_t* data, size_t size);
