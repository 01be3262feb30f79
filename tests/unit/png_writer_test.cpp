/*
 * Encodes an image with EncodePng and takes the result apart again with small readers of its own.
 * ReadChunks splits the file and checks the CRCs, InflateStored unpacks the pixel data, and the
 * test compares the rows with the input. Both readers use the writer's own Crc32 and Adler32, so
 * these are checked separately against known values.
 */
#include "png_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

uint32_t BigEndian32(const uint8_t* p) {
  // The bytes are widened before shifting; as int, a first byte of 0x80 or more would overflow.
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
};

// Splits a PNG into chunks, checking each chunk's CRC on the way.
std::vector<Chunk> ReadChunks(const std::vector<uint8_t>& png) {
  std::vector<Chunk> chunks;
  size_t at = 8;
  // A chunk has 12 bytes besides its data: length, type and CRC, 4 each.
  while (at + 12 <= png.size()) {
    const uint32_t length = BigEndian32(&png[at]);
    if (at + 12 + length > png.size()) break;
    const uint8_t* type = &png[at + 4];
    // The CRC covers the type and the data but not the length.
    EXPECT_EQ(BigEndian32(type + 4 + length), Crc32(type, 4 + length));
    chunks.push_back({std::string(type, type + 4), std::vector<uint8_t>(type + 4, type + 4 + length)});
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size()) << "trailing bytes";
  return chunks;
}

// Inflates a zlib stream made of stored blocks only.
std::vector<uint8_t> InflateStored(const std::vector<uint8_t>& z) {
  std::vector<uint8_t> out;
  // Skips the two-byte zlib header.
  size_t at = 2;
  bool last = false;
  // A stored block starts with 5 bytes: a flag byte, then the length and its complement, both low
  // byte first.
  while (!last && at + 5 <= z.size()) {
    last = z[at] & 1;
    EXPECT_EQ(z[at] & 6, 0) << "not a stored block";
    const size_t length = z[at + 1] | z[at + 2] << 8;
    EXPECT_EQ(length ^ 0xFFFF, size_t(z[at + 3] | z[at + 4] << 8));
    at += 5;
    out.insert(out.end(), z.begin() + at, z.begin() + at + length);
    at += length;
  }
  EXPECT_TRUE(last);
  EXPECT_EQ(at + 4, z.size());
  // Unlike the block lengths, the closing checksum is stored high byte first, and it covers the
  // unpacked bytes.
  EXPECT_EQ(BigEndian32(&z[at]), Adler32(out.data(), out.size()));
  return out;
}

TEST(PngWriter, ChecksumsMatchTheirPublishedCheckValues) {
  const char* digits = "123456789";
  EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(digits), 9), 0xCBF43926u);
  const char* word = "Wikipedia";
  EXPECT_EQ(Adler32(reinterpret_cast<const uint8_t*>(word), 9), 0x11E60398u);
}

TEST(PngWriter, ImageLargerThanOneStoredBlockRoundTrips) {
  const uint32_t width = 200, height = 120;  // 72120 bytes of scanlines: two blocks
  std::vector<uint8_t> rgb(width * height * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + i / 601);

  const std::vector<uint8_t> png = EncodePng(width, height, rgb);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1A\n", 8), 0);

  const std::vector<Chunk> chunks = ReadChunks(png);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].type, "IHDR");
  EXPECT_EQ(chunks[1].type, "IDAT");
  EXPECT_EQ(chunks[2].type, "IEND");
  ASSERT_EQ(chunks[0].data.size(), 13u);
  EXPECT_EQ(BigEndian32(&chunks[0].data[0]), width);
  EXPECT_EQ(BigEndian32(&chunks[0].data[4]), height);
  EXPECT_EQ(chunks[0].data[8], 8);  // bit depth
  EXPECT_EQ(chunks[0].data[9], 2);  // RGB

  const std::vector<uint8_t> scanlines = InflateStored(chunks[1].data);
  ASSERT_EQ(scanlines.size(), (width * 3 + 1) * height);
  for (uint32_t y = 0; y < height; ++y) {
    // A row is a filter byte, 0 for unfiltered, and 600 colour bytes, so rows lie 601 apart.
    const uint8_t* line = &scanlines[y * (width * 3 + 1)];
    ASSERT_EQ(line[0], 0) << "row " << y;
    ASSERT_EQ(std::memcmp(line + 1, &rgb[y * width * 3], width * 3), 0) << "row " << y;
  }
}

TEST(PngWriter, MismatchedOrEmptySizesGiveNoImage) {
  // 2 x 2 pixels need 12 bytes, so 11 is one short.
  EXPECT_TRUE(EncodePng(2, 2, std::vector<uint8_t>(11)).empty());
  // Here the empty buffer does match 0 x 5 pixels; the zero width alone is the reason for refusal.
  EXPECT_TRUE(EncodePng(0, 5, {}).empty());
}

}  // namespace
