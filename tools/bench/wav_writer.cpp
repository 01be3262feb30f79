/*
 * Streams raw PCM bytes into a WAV file through a memory buffer. Write collects small pieces,
 * Drain passes them on in order, and Close returns to offset 0 to put down the header with its
 * final sizes. A failed write sets failed_, which makes Write refuse more data until Open starts
 * afresh, so the result of Close tells whether the file is complete.
 */
#include "wav_writer.h"

#include "utf8_files.h"

namespace {

constexpr uint32_t kSampleRate = 44100;
constexpr uint16_t kChannels = 2;
constexpr uint16_t kBitsPerSample = 16;
// About six seconds of audio per write to the file.
constexpr size_t kBufferBytes = 1 << 20;
// Largest data chunk whose RIFF size (36 + data + pad byte) still fits in 32 bits.
constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - kWavHeaderBytes;

void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
  // Lowest byte first on any host, as RIFF wants: 176400 (0x0002B110) becomes 10 B1 02 00.
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The canonical 44-byte header: RIFF, a 16-byte PCM fmt chunk, data.
void FillHeader(uint8_t header[kWavHeaderBytes], uint32_t data_bytes, uint32_t riff_bytes) {
  // 2 * 16 / 8 = 4 bytes per stereo frame, which makes the byte rate below 176400.
  const uint16_t block_align = kChannels * kBitsPerSample / 8;
  const uint8_t tags[][4] = {{'R', 'I', 'F', 'F'}, {'W', 'A', 'V', 'E'}, {'f', 'm', 't', ' '},
                             {'d', 'a', 't', 'a'}};
  for (int i = 0; i < 4; ++i) header[i] = tags[0][i];
  Put32(header + 4, riff_bytes);
  for (int i = 0; i < 4; ++i) header[8 + i] = tags[1][i];
  for (int i = 0; i < 4; ++i) header[12 + i] = tags[2][i];
  Put32(header + 16, 16);
  Put16(header + 20, 1);  // PCM
  Put16(header + 22, kChannels);
  Put32(header + 24, kSampleRate);
  Put32(header + 28, kSampleRate * block_align);
  Put16(header + 32, block_align);
  Put16(header + 34, kBitsPerSample);
  for (int i = 0; i < 4; ++i) header[36 + i] = tags[3][i];
  Put32(header + 40, data_bytes);
}

}  // namespace

WavWriter::~WavWriter() {
  if (file_) Close();
}

bool WavWriter::Open(const std::string& path) {
  if (file_) Close();
  data_bytes_ = 0;
  failed_ = false;
  buffer_.clear();
  buffer_.reserve(kBufferBytes);
  file_ = OpenUtf8File(path, "wb");
  if (!file_) return false;
  uint8_t header[kWavHeaderBytes];
  FillHeader(header, 0, 0);
  // On failure file_ stays open, so Close or the destructor still has to release it.
  if (std::fwrite(header, 1, sizeof header, file_) != sizeof header) failed_ = true;
  return !failed_;
}

bool WavWriter::Write(const void* data, size_t length) {
  if (!file_ || failed_) return false;
  if (length > kMaxDataBytes - data_bytes_) return false;
  if (length == 0) return true;
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Draining first keeps the bytes in order and the buffer within its reserved size; a piece of
  // kBufferBytes or more then bypasses the buffer.
  if (buffer_.size() + length > kBufferBytes) Drain();
  if (length >= kBufferBytes) {
    if (!failed_ && std::fwrite(bytes, 1, length, file_) != length) failed_ = true;
  } else {
    buffer_.insert(buffer_.end(), bytes, bytes + length);
  }
  if (failed_) return false;
  data_bytes_ += static_cast<uint32_t>(length);
  return true;
}

void WavWriter::Drain() {
  if (!failed_ && !buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
    failed_ = true;
  buffer_.clear();
}

bool WavWriter::Close() {
  if (!file_) return false;
  Drain();
  bool ok = !failed_;
  uint32_t padded = data_bytes_;
  if (padded % 2 != 0) {
    const uint8_t pad = 0;
    // The call stands before the && so that it runs even after an earlier failure; the steps below
    // do the same.
    ok = std::fwrite(&pad, 1, 1, file_) == 1 && ok;
    ++padded;
  }
  uint8_t header[kWavHeaderBytes];
  // The data size leaves out the pad byte and the RIFF size counts it: 5 bytes of data give 5 and
  // 42.
  FillHeader(header, data_bytes_, 36 + padded);
  ok = std::fseek(file_, 0, SEEK_SET) == 0 && ok;
  ok = std::fwrite(header, 1, sizeof header, file_) == sizeof header && ok;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  return ok;
}
