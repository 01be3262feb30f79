#include "wav_output.h"

#include <windows.h>

#include <vector>

#include "common/win32/ansi_text.h"

namespace {

// The folder a path names its file in, with a final backslash; "." for a bare name.
std::wstring FolderOf(const std::string& path) {
  std::vector<wchar_t> full(32768);
  wchar_t* file_part = nullptr;
  DWORD length = GetFullPathNameW(WideFromUtf8(path).c_str(), static_cast<DWORD>(full.size()), full.data(), &file_part);
  if (length == 0 || length >= full.size() || !file_part) return L".\\";
  return std::wstring(full.data(), file_part);
}

}  // namespace

WavOutput::~WavOutput() { Discard(); }

bool WavOutput::Open(const std::string& target) {
  Discard();
  // Beside the target, so that the rename stays on its volume.
  wchar_t temporary[MAX_PATH] = {};
  if (!GetTempFileNameW(FolderOf(target).c_str(), L"vtr", 0, temporary)) return false;
  target_ = target;
  temporary_ = Utf8FromWide(temporary);
  if (wav_.Open(temporary_)) return true;
  Discard();
  return false;
}

bool WavOutput::Replace() {
  if (temporary_.empty()) return false;
  bool closed = wav_.Close();
  if (!closed || !MoveFileExW(WideFromUtf8(temporary_).c_str(), WideFromUtf8(target_).c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    Discard();
    return false;
  }
  temporary_.clear();
  return true;
}

void WavOutput::Discard() {
  if (temporary_.empty()) return;
  wav_.Close();
  DeleteFileW(WideFromUtf8(temporary_).c_str());
  temporary_.clear();
}
