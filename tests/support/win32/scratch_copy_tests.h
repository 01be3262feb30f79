// The main of a test program that loads the plug-in: its tests run in a
// scratch copy of the program, with a settings file of its own.
//   int main(int argc, char** argv) { return RunTestsFromScratchCopy(argc, argv); }
#pragma once

#include <gtest/gtest.h>

#include "win32/scratch_copy.h"

inline int RunTestsFromScratchCopy(int argc, char** argv) {
  int code;
  if (!RunFromScratchCopy(code)) return code;  // the original: the copy has run
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
