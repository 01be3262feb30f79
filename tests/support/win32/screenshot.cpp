/*
 * Copies a window's pixels through GDI, waits until the picture stops changing, and writes it as a
 * PNG file. The capture works in three layers: one takes a single picture, the next repeats it
 * until two agree, and the last encodes and saves the result. A failure in any of them ends in an
 * empty path for the caller.
 */
#include "win32/screenshot.h"

#include <cstdint>
#include <fstream>
#include <vector>

#include "png_writer.h"

namespace {

// The folder beside the one that holds the running program (build/win32/bin).
std::string ScreenshotFolder() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  std::string folder(path, length);
  // Two cuts drop the file name and then its folder: C:\b\bin\t.exe becomes C:\b\bin, then C:\b,
  // and the result is C:\b\screenshots.
  for (int level = 0; level < 2; ++level) {
    const size_t slash = folder.find_last_of("\\/");
    if (slash == std::string::npos) return {};
    folder.resize(slash);
  }
  folder += "\\screenshots";
  // The call fails when the folder already exists, which is fine. If it could not be made at all,
  // opening the file in it fails later.
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// The window's pixels, frame included, as top-down RGB.
bool CaptureWindow(HWND window, uint32_t& width, uint32_t& height, std::vector<uint8_t>& rgb) {
  RECT frame;
  if (!GetWindowRect(window, &frame)) return false;
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  if (w <= 0 || h <= 0) return false;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  // With 32 bits a pixel the rows need no padding, so the loop below can treat the picture as one
  // run of w * h pixels.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;

  bool copied = false;
  HDC source = GetWindowDC(window);
  HDC memory = CreateCompatibleDC(source);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (source && memory && bitmap) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    copied = BitBlt(memory, 0, 0, w, h, source, 0, 0, SRCCOPY) != 0;
    // GDI may batch its drawing calls; the copy must be finished before the bitmap's memory is
    // read directly.
    GdiFlush();
    if (copied) {
      const auto* bgrx = static_cast<const uint8_t*>(bits);
      rgb.resize(size_t(w) * h * 3);
      for (size_t i = 0, n = size_t(w) * h; i < n; ++i) {
        // The bitmap stores blue, green, red and an unused byte; the output wants red first and
        // drops the fourth.
        rgb[i * 3] = bgrx[i * 4 + 2];
        rgb[i * 3 + 1] = bgrx[i * 4 + 1];
        rgb[i * 3 + 2] = bgrx[i * 4];
      }
      width = static_cast<uint32_t>(w);
      height = static_cast<uint32_t>(h);
    }
    // A bitmap still selected into a device context cannot be deleted, so the old one goes back in
    // first.
    SelectObject(memory, previous);
  }
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  if (source) ReleaseDC(window, source);
  return copied;
}

// Paints the window now (its thread does it before RedrawWindow returns) and captures
// it until two pictures in a row agree, so that no paint still under way shows.
bool CaptureSettledWindow(HWND window, uint32_t& width, uint32_t& height,
                          std::vector<uint8_t>& rgb) {
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  if (!CaptureWindow(window, width, height, rgb)) return false;
  // At most ten further pictures, 30 ms apart, so the waits add up to about 300 ms. A window that
  // never settles, such as one with an animation, still counts as captured, with its latest
  // picture.
  for (int tries = 0; tries < 10; ++tries) {
    Sleep(30);
    std::vector<uint8_t> again;
    if (!CaptureWindow(window, width, height, again)) return false;
    if (again == rgb) return true;
    // The newer picture becomes the one to compare with, so agreement means two neighbours, not a
    // match with the first.
    rgb.swap(again);
  }
  return true;
}

}  // namespace

std::string SaveScreenshot(HWND window, const std::string& name) {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  if (!CaptureSettledWindow(window, width, height, rgb)) return {};
  const std::vector<uint8_t> png = EncodePng(width, height, rgb);
  const std::string folder = ScreenshotFolder();
  if (png.empty() || folder.empty()) return {};
  const std::string path = folder + "\\" + name + ".png";
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // A file that could not be opened also leaves the stream in a failed state, so this one check
  // covers opening and writing.
  return file.good() ? path : std::string();
}
