#include "win32/build_screenshot.h"

#include <vector>

#include "win32/screenshot.h"

namespace {

constexpr char kFolderVariable[] = "VANTREL_BUILD_SCREENSHOTS";

// Where SaveScreenshot puts the pictures of the program as started: the folder
// beside the one that holds it.
std::string ScreenshotFolderOfThisProgram() {
  std::vector<char> path(32768, '\0');
  const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return {};
  std::string folder(path.data(), length);
  for (int level = 0; level < 2; ++level) {
    const size_t slash = folder.find_last_of("\\/");
    if (slash == std::string::npos) return {};
    folder.resize(slash);
  }
  return folder + "\\screenshots";
}

}  // namespace

void KeepScreenshotsInBuildTree() {
  // Only the original program sets it; its copy finds it already there.
  if (GetEnvironmentVariableA(kFolderVariable, nullptr, 0) != 0) return;
  const std::string folder = ScreenshotFolderOfThisProgram();
  if (!folder.empty()) SetEnvironmentVariableA(kFolderVariable, folder.c_str());
}

std::string SaveBuildScreenshot(HWND window, const std::string& name) {
  const std::string written = SaveScreenshot(window, name);
  char folder[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableA(kFolderVariable, folder, MAX_PATH);
  if (written.empty() || length == 0 || length >= MAX_PATH) return written;
  CreateDirectoryA(folder, nullptr);
  const std::string kept = std::string(folder) + "\\" + name + ".png";
  if (kept == written) return written;
  return MoveFileExA(written.c_str(), kept.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)
             ? kept
             : std::string();
}
