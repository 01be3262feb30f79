// The tool's arguments as they were typed, in UTF-8 (the text of every name in the tool):
// taken from the UTF-16 command line, so that a file name outside the ANSI code page
// arrives whole instead of with "?" in place of what the code page lacks.
#pragma once

#include <string>
#include <vector>

// The program's name first, as argv has it.
std::vector<std::string> Utf8Arguments();
