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
