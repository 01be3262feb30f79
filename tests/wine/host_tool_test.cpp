// vantrel-host.exe as a user runs it: its listing of the demo disc with the
// CDDB test server's titles, of a disc image, and its answer to bad arguments.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "cue_image.h"
#include "disc_model.h"
#include "win32/local_disc_db.h"
#include "win32/scratch_copy.h"

namespace {

constexpr uint32_t kDemoSerial = 0xDE30C0DE;  // the tool's demo disc
constexpr DWORD kRunTimeoutMs = 60000;

struct ToolRun {
  int exit_code = -1;
  std::string output;  // stdout and stderr together
};

ToolRun RunTool(const std::string& arguments) {
  ToolRun run;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return run;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  std::string program = ProgramDirectory() + "vantrel-host.exe";
  std::string command = "\"" + program + "\" " + arguments;
  PROCESS_INFORMATION process{};
  bool started = CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                ProgramDirectory().c_str(), &startup, &process);
  CloseHandle(write_end);
  if (started) {
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(read_end, chunk, sizeof chunk, &got, nullptr) && got > 0) run.output.append(chunk, got);
    if (WaitForSingleObject(process.hProcess, kRunTimeoutMs) != WAIT_OBJECT_0)
      TerminateProcess(process.hProcess, 99);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    run.exit_code = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(read_end);
  return run;
}

TEST(HostTool, ListsTheDemoDiscWithTheServersTitles) {
  ForgetLocalRecord(kDemoSerial);  // so that the names come from the server
  ToolRun run = RunTool("--demo --list");
  ForgetLocalRecord(kDemoSerial);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  for (const char* line : {"   1    0:20  Vantrel Demo Ensemble - A440 Sine\r\n",
                           "   3    0:30  Vantrel Demo Ensemble - Left Right Check\r\n",
                           "   5    0:40  Vantrel Demo Ensemble - Silence and Clicks\r\n"})
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  EXPECT_EQ(run.output.find("   6 "), std::string::npos) << run.output;
}

TEST(HostTool, ListsADiscImage) {
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  std::string directory = std::string(temp) + "host_tool_test_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(directory.c_str(), nullptr);
  std::string error;
  ASSERT_TRUE(WriteCueImage(MakeAudioDisc({76, 150}), directory, "image", error)) << error;

  ToolRun run = RunTool("--image \"" + directory + "\\image.cue\" --list");
  DeleteFileA((directory + "\\image.cue").c_str());
  DeleteFileA((directory + "\\image.bin").c_str());
  RemoveDirectoryA(directory.c_str());
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("drive D:\r\n   1    0:01  CD Track 1\r\n   2    0:02  CD Track 2\r\n"),
            std::string::npos)
      << run.output;
}

TEST(HostTool, RefusesArgumentsThatMakeNoSense) {
  for (const char* arguments : {"--bogus", "--play 0", "--play 100", "--seek 5 --list",
                                "--demo --image x.cue --list", "--image", "--demo"}) {
    ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.exit_code, 2) << arguments << "\n" << run.output;
    EXPECT_NE(run.output.find("usage: vantrel-host"), std::string::npos) << arguments;
  }
}

}  // namespace
