// The tool's one writer: every line it prints goes through here, in UTF-8.
// To a console it goes through the console's wide function, so a name in any
// script shows as it is whatever the console's code page; to a pipe or a file
// as UTF-8 without a byte-order mark. Line ends there are CR LF on Windows, as
// Windows tools write them, and LF under Wine, where a Linux program reads
// them. Nothing is buffered: what is written is out when the call returns.
#pragma once

#include <string>

// Standard output.
void Say(const std::string& utf8);
// Standard error: "vantrel-host: " + the text + a line end.
void Complain(const std::string& utf8);
// Standard error as it is, for the progress bar.
void SayOnStderr(const std::string& utf8);
// Whether standard error is a console (where a progress bar may redraw itself).
bool StderrIsConsole();
// A file name or other text in the ANSI code page (the command line's), as UTF-8.
std::string Utf8OfAnsi(const std::string& ansi);
