// Runs a test program from a private copy of itself, in a fresh temporary
// directory together with in_Vantrel.dll and wnaspi32.dll. The plug-in keeps
// its settings file beside the host program, so each such program gets its
// own settings file and test programs running side by side never share one.
//
// Use it from main:
//   int main(int argc, char** argv) {
//     int code;
//     if (!RunFromScratchCopy(code)) return code;  // the original: the copy has run
//     ::testing::InitGoogleTest(&argc, argv);
//     return RUN_ALL_TESTS();
//   }
#pragma once

#include <string>

// True in the copy. False in the original program, after the copy ran with
// the same arguments and its directory was removed (exit_code is the copy's),
// or when no copy could be made (exit_code 1); a copy that never returned
// from main (killed, crashed) gives 1 when it ended with 0. A Ctrl-C ends the
// copy, and the original still removes the directory before it ends.
bool RunFromScratchCopy(int& exit_code);
// Whether this program runs as such a copy.
bool InScratchCopy();
// The directory the running program was started from, with a final backslash.
std::string ProgramDirectory();
// The same in UTF-8 (ProgramDirectory's is in the ANSI code page).
std::string ProgramDirectoryUtf8();
// Runs this program again, in its directory, with extra_arguments; the exit code.
int RunThisProgramAgain(const std::string& extra_arguments);
// Runs this program as it was first started, from a scratch copy of its own; the exit code.
int RunThisProgramAnew(const std::string& extra_arguments);
