/*
 * Shows errors and posts messages through the host's window, and allocates and frees the read
 * buffer.
 */
#include "playback/win32/playback_support.h"

#include <cstdint>
#include <new>

#include "host/win32/callbacks.h"
#include "playback/playback_messages.h"

namespace {

HWND HostWindow() { return static_cast<HWND>(ModuleRecord().hMainWindow); }

}  // namespace

void ShowPlaybackError(const std::string& text) {
  MessageBoxA(HostWindow(), text.c_str(), kPlaybackErrorCaption, MB_ICONERROR | MB_OK);
}

void PostToHost(UINT message, WPARAM wparam, LPARAM lparam) {
  // Without a window the message would land in the poster's own queue.
  HWND window = HostWindow();
  if (window) PostMessageA(window, message, wparam, lparam);
}

uint8_t* AllocateSampleBuffer(uint32_t bytes, uint16_t mask) {
  // Summed in 64 bits so that it cannot wrap; the mask's bytes are room for aligning the start.
  uint64_t total = uint64_t{bytes} + mask;
  if (total > SIZE_MAX) return nullptr;
  return new (std::nothrow) uint8_t[static_cast<size_t>(total)]();
}

// Needs the allocation's own address, not the aligned one inside it; null does nothing.
void ReleaseSampleBuffer(uint8_t* buffer) { delete[] buffer; }
