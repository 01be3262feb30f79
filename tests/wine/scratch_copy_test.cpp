// Test programs run from a scratch copy of themselves (win32/scratch_copy.h).
// A copy that is killed or crashes must fail the run whatever exit code the
// system reports for it: a hung test ended from outside must never pass.
#include <windows.h>

#include <gtest/gtest.h>

#include "win32/scratch_copy.h"
#include "win32/scratch_copy_tests.h"

namespace {

constexpr char kOnly[] = "--gtest_also_run_disabled_tests --gtest_filter=ScratchCopy.DISABLED_";

TEST(ScratchCopy, ACopyThatNeverReturnsFromMainFailsTheRun) {
  EXPECT_EQ(RunThisProgramAnew(std::string(kOnly) + "EndsWithoutReturning"), 1);
  EXPECT_EQ(RunThisProgramAnew(std::string(kOnly) + "Passes"), 0);
}

TEST(ScratchCopy, DISABLED_EndsWithoutReturning) { TerminateProcess(GetCurrentProcess(), 0); }

TEST(ScratchCopy, DISABLED_Passes) {}

}  // namespace

int main(int argc, char** argv) { return RunTestsFromScratchCopy(argc, argv); }
