/*
 * Starts the running program a second time from a temporary directory and hands the child's exit
 * code back. An environment variable tells the two runs apart: the parent sets it before the
 * start, and the child inherits it and goes on to its own work. The parent waits for the child to
 * end before it deletes the directory, because Windows does not delete the file of a running
 * program.
 */
#include "win32/scratch_copy.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr char kCopyMarker[] = "VANTREL_SCRATCH_COPY";

std::string ProgramPath() {
  char path[MAX_PATH * 4] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  // A path too long for the buffer is reported with the full buffer size as its length; it becomes
  // an empty text instead of a cut path.
  return std::string(path, length < sizeof path ? length : 0);
}

// The command line without the program name.
std::string ArgumentsOfThisRun() {
  const char* line = GetCommandLineA();
  if (*line == '"') {
    ++line;
    while (*line && *line != '"') ++line;
    if (*line == '"') ++line;
  } else {
    while (*line && *line != ' ' && *line != '\t') ++line;
  }
  // The blank before the first argument stays: "C:\t\a.exe" -v gives " -v", which Run can append
  // straight after the closing quote.
  return line;
}

int Run(const std::string& program, const std::string& arguments, const std::string& directory) {
  std::string command = "\"" + program + "\"" + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // CreateProcessA may write into the command line, so it gets a modifiable buffer. TRUE lets the
  // child inherit the standard handles, so its output appears where the parent's does.
  if (!CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                      directory.c_str(), &startup, &process)) {
    std::fprintf(stderr, "cannot start %s (error %lu)\n", program.c_str(), GetLastError());
    return 1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// The directory must end in a backslash. Subdirectories are skipped, and one left inside keeps the
// directory from being removed.
void RemoveDirectoryWithFiles(const std::string& directory) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((directory + "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((directory + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(directory.c_str());
}

}  // namespace

std::string ProgramDirectory() {
  std::string path = ProgramPath();
  // Without a backslash rfind gives npos, and npos + 1 is 0, so the result is empty.
  return path.substr(0, path.rfind('\\') + 1);
}

int RunThisProgramAgain(const std::string& extra_arguments) {
  return Run(ProgramPath(), " " + extra_arguments, ProgramDirectory());
}

bool RunFromScratchCopy(int& exit_code) {
  exit_code = 1;
  if (std::getenv(kCopyMarker)) return true;
  std::string program = ProgramPath();
  std::string source = ProgramDirectory();
  std::string name = program.substr(source.size());

  char temp[MAX_PATH] = {};
  std::string directory;
  if (GetTempPathA(sizeof temp, temp))
    directory = std::string(temp) + "vantrel-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount()) + "\\";
  if (directory.empty() || !CreateDirectoryA(directory.c_str(), nullptr)) {
    std::fprintf(stderr, "cannot make a scratch directory (error %lu)\n", GetLastError());
    return false;
  }
  for (const std::string& file : {name, std::string("in_Vantrel.dll"), std::string("wnaspi32.dll")})
    CopyFileA((source + file).c_str(), (directory + file).c_str(), FALSE);

  SetEnvironmentVariableA(kCopyMarker, "1");
  exit_code = Run(directory + name, ArgumentsOfThisRun(), directory);
  RemoveDirectoryWithFiles(directory);
  return false;
}
