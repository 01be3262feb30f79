#include "wav_output.h"

#include <windows.h>

#include <vector>

namespace {

// The folder a path names its file in, with a final backslash; "." for a bare name.
std::string FolderOf(const std::string& path) {
  std::vector<char> full(32768);
  char* file_part = nullptr;
  DWORD length = GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), &file_part);
  if (length == 0 || length >= full.size() || !file_part) return ".\\";
  return std::string(full.data(), file_part);
}

}  // namespace

WavOutput::~WavOutput() { Discard(); }

bool WavOutput::Open(const std::string& target) {
  Discard();
  // Beside the target, so that the rename stays on its volume.
  char temporary[MAX_PATH] = {};
  if (!GetTempFileNameA(FolderOf(target).c_str(), "vtr", 0, temporary)) return false;
  target_ = target;
  temporary_ = temporary;
  if (wav_.Open(temporary_)) return true;
  Discard();
  return false;
}

bool WavOutput::Replace() {
  if (temporary_.empty()) return false;
  bool closed = wav_.Close();
  if (!closed || !MoveFileExA(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    Discard();
    return false;
  }
  temporary_.clear();
  return true;
}

void WavOutput::Discard() {
  if (temporary_.empty()) return;
  wav_.Close();
  DeleteFileA(temporary_.c_str());
  temporary_.clear();
}
