// A test program that crashes must end with a failing code, so that the suite
// reports it and goes on: a debugger's dialog waiting on the test display
// would hold the whole run until its time-out.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const char kCrashNow[] = "--crash-now";

TEST(Crash, AProgramThatCrashesEndsWithAFailingCode) {
  char path[MAX_PATH + 1] = {};
  ASSERT_NE(GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
  // The default error mode, not the one this test framework set for itself and its children.
  std::string command = std::string("\"") + path + "\" " + kCrashNow;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE,
                             CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr, &startup, &process));
  CloseHandle(process.hThread);
  DWORD waited = WaitForSingleObject(process.hProcess, 60 * 1000);
  if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  ASSERT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0)) << "the crashed program did not end";
  EXPECT_NE(code, 0u);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], kCrashNow) == 0) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
