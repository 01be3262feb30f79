/*
 * Splits the UTF-16 command line by the shell's quoting rules and converts each piece; a failed
 * split gives an empty list.
 */
#include "command_line.h"

#include <windows.h>
#include <shellapi.h>

#include "common/win32/ansi_text.h"

std::vector<std::string> Utf8Arguments() {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; wide && i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}
