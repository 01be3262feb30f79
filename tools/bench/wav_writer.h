// Writes CD audio (44100 Hz, 16-bit, stereo PCM) to a WAV file. The header's
// sizes are written as zero first and patched when the file is closed, so the
// length need not be known in advance. Audio goes to the file in large pieces
// through the writer's own buffer: a player hands it over a sector at a time,
// on its reader thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();  // closes (and patches) a file still open
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Creates or truncates the file and writes the provisional header.
  bool Open(const std::string& path);  // UTF-8
  // Appends raw sample bytes. False when the data would take the file past
  // the 4 GB a WAV file can describe (nothing is taken then), or once writing
  // to the file has failed; a failure of buffered bytes shows at a later
  // Write or at Close.
  bool Write(const void* data, size_t length);
  // Writes what the buffer holds, patches the sizes (pads an odd data length
  // to an even one, as RIFF wants) and closes. False when any write or the
  // close failed.
  bool Close();

  bool IsOpen() const { return file_ != nullptr; }
  uint32_t DataBytes() const { return data_bytes_; }

 private:
  // Writes the buffer to the file and empties it.
  void Drain();

  std::FILE* file_ = nullptr;
  std::vector<uint8_t> buffer_;
  uint32_t data_bytes_ = 0;
  bool failed_ = false;
};

constexpr uint32_t kWavHeaderBytes = 44;
