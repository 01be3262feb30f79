/*
 * Drives WavWriter against real files in the temp directory and checks the bytes left on disk. A
 * test opens the fixture's path_, writes samples, closes the writer, then rereads the file and
 * decodes header fields at fixed offsets. The order matters: the header sizes are patched on
 * close, so a read before Close or destruction could miss the final values. Expected sizes derive
 * from the payload: 36 plus data and padding for RIFF, the payload alone for data.
 */
#include "wav_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

class WavWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name in the path keeps tests of this fixture from sharing a directory, so a file
    // left by one can't satisfy another.
    dir_ = std::filesystem::temp_directory_path() /
           ("wav_writer_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "out.wav").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Gives an empty vector if the file can't be opened, which then fails the size check that
  // callers make before indexing.
  std::vector<uint8_t> ReadBack() const {
    std::ifstream in(path_, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  static uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    // Little-endian. The top byte is widened to uint32_t first because uint8_t promotes to int,
    // where 0x80 << 24 would reach the sign bit. Indexes are unchecked, so assert the size
    // beforehand.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
  }
  static uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
  }
  static std::string Tag(const std::vector<uint8_t>& b, size_t at) {
    return std::string(b.begin() + at, b.begin() + at + 4);
  }

  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(WavWriterTest, HeaderDescribesCdAudioAndIsPatchedOnClose) {
  std::vector<uint8_t> sector(2352);
  for (size_t i = 0; i < sector.size(); ++i) sector[i] = static_cast<uint8_t>(i * 7);
  WavWriter wav;
  ASSERT_TRUE(wav.Open(path_));
  ASSERT_TRUE(wav.Write(sector.data(), 1000));
  ASSERT_TRUE(wav.Write(sector.data() + 1000, sector.size() - 1000));
  ASSERT_TRUE(wav.Write(sector.data(), sector.size()));
  EXPECT_EQ(wav.DataBytes(), 4704u);
  ASSERT_TRUE(wav.Close());
  EXPECT_FALSE(wav.IsOpen());

  std::vector<uint8_t> file = ReadBack();
  ASSERT_EQ(file.size(), kWavHeaderBytes + 4704);
  EXPECT_EQ(Tag(file, 0), "RIFF");
  // 4740, the file's 4748 bytes less the 8 taken by the RIFF tag and this field.
  EXPECT_EQ(Get32(file, 4), 36u + 4704);
  EXPECT_EQ(Tag(file, 8), "WAVE");
  EXPECT_EQ(Tag(file, 12), "fmt ");
  EXPECT_EQ(Get32(file, 16), 16u);
  EXPECT_EQ(Get16(file, 20), 1);       // PCM
  EXPECT_EQ(Get16(file, 22), 2);       // channels
  EXPECT_EQ(Get32(file, 24), 44100u);  // sample rate
  EXPECT_EQ(Get32(file, 28), 176400u); // bytes per second
  EXPECT_EQ(Get16(file, 32), 4);       // block align
  EXPECT_EQ(Get16(file, 34), 16);      // bits
  EXPECT_EQ(Tag(file, 36), "data");
  EXPECT_EQ(Get32(file, 40), 4704u);
  EXPECT_TRUE(std::equal(sector.begin(), sector.end(), file.begin() + 44));
  EXPECT_TRUE(std::equal(sector.begin(), sector.end(), file.begin() + 44 + 2352));
}

TEST_F(WavWriterTest, EmptyOddAndUnclosedFiles) {
  {
    WavWriter wav;
    ASSERT_TRUE(wav.Open(path_));
    ASSERT_TRUE(wav.Close());
    std::vector<uint8_t> file = ReadBack();
    ASSERT_EQ(file.size(), kWavHeaderBytes);
    EXPECT_EQ(Get32(file, 4), 36u);
    EXPECT_EQ(Get32(file, 40), 0u);
  }
  {
    // RIFF chunks are even: an odd data length gets a pad byte outside the data size.
    WavWriter wav;
    ASSERT_TRUE(wav.Open(path_));
    const uint8_t three[3] = {1, 2, 3};
    ASSERT_TRUE(wav.Write(three, 3));
    ASSERT_TRUE(wav.Close());
    std::vector<uint8_t> file = ReadBack();
    ASSERT_EQ(file.size(), kWavHeaderBytes + 4);
    EXPECT_EQ(Get32(file, 40), 3u);
    // The pad counts here though not in the data size: 36 + 3 + 1 = 40.
    EXPECT_EQ(Get32(file, 4), 36u + 4);
    EXPECT_EQ(file.back(), 0);
  }
  {
    // Reopening truncates; the destructor closes and patches.
    WavWriter wav;
    ASSERT_TRUE(wav.Open(path_));
    const uint8_t frame[4] = {9, 9, 9, 9};
    ASSERT_TRUE(wav.Write(frame, 4));
  }
  // Read after the scope ends, since the destructor does the patching. The preceding block left a
  // file of this same length, so a data size of 4 instead of 3 tells them apart.
  std::vector<uint8_t> file = ReadBack();
  ASSERT_EQ(file.size(), kWavHeaderBytes + 4);
  EXPECT_EQ(Get32(file, 40), 4u);
}

TEST_F(WavWriterTest, FailuresAreReportedAndWriteNothing) {
  WavWriter wav;
  EXPECT_FALSE(wav.Open((dir_ / "missing" / "out.wav").string()));
  const uint8_t frame[4] = {};
  EXPECT_FALSE(wav.Write(frame, 4));
  EXPECT_FALSE(wav.Close());

  ASSERT_TRUE(wav.Open(path_));
  // More than a WAV file can describe is refused before any byte is read.
  EXPECT_FALSE(wav.Write(frame, size_t{0xFFFFFFFFu}));
  // The refusal leaves the writer open with its count untouched, so the next 4-byte write succeeds
  // and is all the file holds.
  EXPECT_EQ(wav.DataBytes(), 0u);
  EXPECT_TRUE(wav.Write(frame, 4));
  EXPECT_TRUE(wav.Close());
  EXPECT_EQ(ReadBack().size(), kWavHeaderBytes + 4);

  // A disk that fills up while bytes wait in the buffer still fails the file.
  if (std::filesystem::exists("/dev/full")) {
    ASSERT_TRUE(wav.Open("/dev/full"));
    EXPECT_TRUE(wav.Write(frame, 4));
    EXPECT_FALSE(wav.Close());
  }
}

TEST_F(WavWriterTest, SectorSizedAndLargeWritesArriveInOrder) {
  // Sector after sector past the buffer's size, then one piece larger than it.
  std::vector<uint8_t> stream(3 << 20);
  // i / 2352 shifts the pattern by one per sector: sector 0 starts with 0, sector 1 with 16464 +
  // 1, which is 81 as a byte. Swapped neighbours thus show up.
  for (size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<uint8_t>(i * 7 + i / 2352);
  const size_t sectors = 600, sector = 2352;
  WavWriter wav;
  ASSERT_TRUE(wav.Open(path_));
  for (size_t i = 0; i < sectors; ++i) ASSERT_TRUE(wav.Write(stream.data() + i * sector, sector));
  // 600 sectors take 1411200 bytes, leaving 1734528 of the 3145728 for this one call.
  ASSERT_TRUE(wav.Write(stream.data() + sectors * sector, stream.size() - sectors * sector));
  EXPECT_EQ(wav.DataBytes(), stream.size());
  ASSERT_TRUE(wav.Close());
  std::vector<uint8_t> file = ReadBack();
  ASSERT_EQ(file.size(), kWavHeaderBytes + stream.size());
  EXPECT_EQ(Get32(file, 40), stream.size());
  EXPECT_TRUE(std::equal(stream.begin(), stream.end(), file.begin() + kWavHeaderBytes));
}

}  // namespace
