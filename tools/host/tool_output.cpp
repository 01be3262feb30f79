/*
 * Sends the tool's text to standard output or standard error. Both go through Write, which picks
 * UTF-16 for a console and UTF-8 bytes with adjusted line ends for a pipe or file.
 */
#include "tool_output.h"

#include <windows.h>

#include "common/win32/ansi_text.h"
#include "output_text.h"

namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  // GetConsoleMode fails for a pipe or a file, which is what tells them from a console.
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

bool RunsUnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  // Wine's ntdll exports this function and the one in Windows does not.
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

void Write(DWORD which, const std::string& utf8) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  if (IsConsole(handle)) {
    const std::u16string text = ConsoleText(utf8);
    const wchar_t* at = reinterpret_cast<const wchar_t*>(text.data());
    // A call may take only part of the text, so the loop moves on by what was written. Success
    // with nothing written also ends it, or it would spin forever.
    for (DWORD left = static_cast<DWORD>(text.size()), written = 0; left > 0; left -= written, at += written)
      if (!WriteConsoleW(handle, at, left, &written, nullptr) || written == 0) return;
    return;
  }
  // Worked out once, at the first write that does not go to a console.
  static const TLineEnds line_ends = RunsUnderWine() ? TLineEnds::Lf : TLineEnds::CrLf;
  const std::string bytes = StreamText(utf8, line_ends);
  const char* at = bytes.data();
  for (DWORD left = static_cast<DWORD>(bytes.size()), written = 0; left > 0; left -= written, at += written)
    if (!WriteFile(handle, at, left, &written, nullptr) || written == 0) return;
}

}  // namespace

void Say(const std::string& utf8) { Write(STD_OUTPUT_HANDLE, utf8); }

void Complain(const std::string& utf8) { Write(STD_ERROR_HANDLE, "vantrel-host: " + utf8 + "\n"); }

void SayOnStderr(const std::string& utf8) { Write(STD_ERROR_HANDLE, utf8); }

bool StderrIsConsole() { return IsConsole(GetStdHandle(STD_ERROR_HANDLE)); }

std::string Utf8OfAnsi(const std::string& ansi) { return Utf8FromAnsi(ansi); }
