// Pictures of real windows for the record: a dialog as the user sees it, frame
// included, saved as a PNG in the build tree's screenshots folder (beside bin/).
#pragma once

#include <windows.h>

#include <string>

// Writes <build>/screenshots/<name>.png; returns the path written, or an empty
// text when the window could not be captured or the file not written.
std::string SaveScreenshot(HWND window, const std::string& name);
