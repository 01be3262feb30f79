// Screenshots of test programs that run from a scratch copy (scratch_copy.h).
// The copy runs outside the build tree, where SaveScreenshot would put its
// pictures, so the original program names the build tree's folder first and
// the copy's pictures are moved there.
//
//   int main(int argc, char** argv) {
//     KeepScreenshotsInBuildTree();
//     int code;
//     if (!RunFromScratchCopy(code)) return code;
//     ...
//   SaveBuildScreenshot(dialog, "config_general");  // build/win32/screenshots/config_general.png
#pragma once

#include <windows.h>

#include <string>

// Call in main before RunFromScratchCopy; the copy inherits the folder's name.
void KeepScreenshotsInBuildTree();
// SaveScreenshot, then the picture goes to the folder named by the original
// program. Returns the path of the picture, or an empty text on failure.
std::string SaveBuildScreenshot(HWND window, const std::string& name);
