#include "device/win32/win32_error_text.h"

#include <windows.h>

#include "device/error_texts.h"

std::string Win32ErrorText() {
  DWORD error = GetLastError();
  char* message = nullptr;
  // Inserts are ignored: with no arguments to fill them, a message that has
  // some would otherwise be read past.
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&message), 0, nullptr);
  std::string text = ComposeWin32ErrorText(error, length ? message : nullptr);
  if (message) LocalFree(message);
  return text;
}
