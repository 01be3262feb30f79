// What the tool's text becomes on its way out, apart from the writing itself
// (tool_output.h): UTF-16 for a console's wide function, UTF-8 bytes without a
// byte-order mark for a pipe or a file. Portable, so tested natively.
#pragma once

#include <string>
#include <string_view>

enum class TLineEnds { Lf, CrLf };

// Text for a console: "\n" stays as it is, since a console moves to the start
// of the next line on it. Invalid UTF-8 shows as U+FFFD.
std::u16string ConsoleText(std::string_view utf8);
// Text for a pipe or a file: valid UTF-8 with each "\n" written as the line
// end asked for (a "\r\n" already in the text stays one line end).
std::string StreamText(std::string_view utf8, TLineEnds line_ends);
