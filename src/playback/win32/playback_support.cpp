#include "playback/win32/playback_support.h"

#include <cstdint>
#include <new>

#include "playback/playback_messages.h"

namespace {

HWND HostWindow(const In_Module& host) { return static_cast<HWND>(host.hMainWindow); }

}  // namespace

void ShowPlaybackError(const In_Module& host, const std::string& text) {
  MessageBoxA(HostWindow(host), text.c_str(), kPlaybackErrorCaption, MB_ICONERROR | MB_OK);
}

void PostToHost(const In_Module& host, UINT message, WPARAM wparam, LPARAM lparam) {
  // Without a window the message would land in the poster's own queue.
  HWND window = HostWindow(host);
  if (window) PostMessageA(window, message, wparam, lparam);
}

uint8_t* AllocateSampleBuffer(uint32_t bytes, uint16_t mask) {
  uint64_t total = uint64_t{bytes} + mask;
  if (total > SIZE_MAX) return nullptr;
  return new (std::nothrow) uint8_t[static_cast<size_t>(total)]();
}

void ReleaseSampleBuffer(uint8_t* buffer) { delete[] buffer; }
