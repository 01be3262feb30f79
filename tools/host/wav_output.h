// The WAV file that --out names, written as a temporary file beside it and
// put in its place only when the whole track is in: a failed or stopped rip
// or play leaves a file that was there before as it was, and no part of a
// file behind.
#pragma once

#include <string>

#include "wav_writer.h"

// A track that the tool plays or rips into a WAV file.
struct TrackToWav {
  std::string track_name;  // e.g. D:\Track01.cda
  std::string wav_path;    // UTF-8, as the command line gave it
  std::string title;       // UTF-8, for the line that says what is played or ripped
  int length_ms = 0;
};

class WavOutput {
 public:
  WavOutput() = default;
  ~WavOutput();  // discards what was not put in place
  WavOutput(const WavOutput&) = delete;
  WavOutput& operator=(const WavOutput&) = delete;

  // Creates the temporary file in the target's folder (target: UTF-8); false when it cannot.
  bool Open(const std::string& target);
  WavWriter& Wav() { return wav_; }
  // Closes the file and renames it over the target; false (and nothing
  // left behind) when the close or the rename failed.
  bool Replace();
  // Closes the file and deletes it.
  void Discard();

 private:
  WavWriter wav_;
  std::string target_;
  std::string temporary_;  // empty once replaced or discarded
};
