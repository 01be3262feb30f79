#include "win32/scratch_copy.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/win32/ansi_text.h"

namespace {

constexpr char kCopyMarker[] = "VANTREL_SCRATCH_COPY";
// The marker's values: the copy the original waits for, or a run of it again.
constexpr char kFirstCopy[] = "copy";
constexpr char kRunAgain[] = "again";
// Left in its directory by the copy when it returns from main or exits:
// without it the copy was killed or crashed, and the run fails whatever
// exit code the system reports for it.
constexpr char kNormalEndFile[] = "copy-ended";

std::string ProgramPath() {
  char path[MAX_PATH * 4] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  return std::string(path, length < sizeof path ? length : 0);
}

// The same in UTF-8: the copy is made and started by wide names, so that a program in a
// folder outside the ANSI code page copies itself too.
std::string ProgramPathUtf8() {
  wchar_t path[MAX_PATH * 4] = {};
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  return length < MAX_PATH * 4 ? Utf8FromWide(std::wstring_view(path, length)) : "";
}

// The command line without the program name, as typed: names outside the ANSI code page
// reach the copy as they are.
std::wstring ArgumentsOfThisRun() {
  const wchar_t* line = GetCommandLineW();
  if (*line == L'"') {
    ++line;
    while (*line && *line != L'"') ++line;
    if (*line == L'"') ++line;
  } else {
    while (*line && *line != L' ' && *line != L'\t') ++line;
  }
  return line;
}

// Set when the console asks this process to stop (Ctrl-C, Ctrl-Break, the window
// closing). The copy hears the same request and ends; the original stays to clean up.
HANDLE g_interrupted = nullptr;
bool g_in_copy = false;
// Made before the end: at exit another thread may hold the loader's lock,
// which asking for the program's path would wait for.
wchar_t g_normal_end_file[MAX_PATH * 4] = {};

void NoteNormalEnd() {
  HANDLE note = CreateFileW(g_normal_end_file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (note != INVALID_HANDLE_VALUE) CloseHandle(note);
}

BOOL WINAPI NoteInterruption(DWORD) {
  SetEvent(g_interrupted);
  return TRUE;
}

// How long an interrupted copy may take to end by itself.
constexpr DWORD kInterruptedCopyMs = 5000;

void WaitForTheCopy(HANDLE process) {
  HANDLE events[] = {process, g_interrupted};
  if (WaitForMultipleObjects(g_interrupted ? 2 : 1, events, FALSE, INFINITE) == WAIT_OBJECT_0) return;
  if (WaitForSingleObject(process, kInterruptedCopyMs) == WAIT_OBJECT_0) return;
  TerminateProcess(process, STATUS_CONTROL_C_EXIT);
  WaitForSingleObject(process, INFINITE);
}

// program and directory in UTF-8.
int Run(const std::string& program, const std::wstring& arguments, const std::string& directory) {
  const std::wstring wide_program = WideFromUtf8(program);
  std::wstring command = L"\"" + wide_program + L"\"" + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(wide_program.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                      WideFromUtf8(directory).c_str(), &startup, &process)) {
    std::fprintf(stderr, "cannot start %s (error %lu)\n", program.c_str(), GetLastError());
    return 1;
  }
  WaitForTheCopy(process.hProcess);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

void RemoveDirectoryWithFiles(const std::wstring& directory) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((directory + L"*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((directory + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(directory.c_str());
}

}  // namespace

std::string ProgramDirectory() {
  std::string path = ProgramPath();
  return path.substr(0, path.rfind('\\') + 1);
}

std::string ProgramDirectoryUtf8() {
  std::string path = ProgramPathUtf8();
  return path.substr(0, path.rfind('\\') + 1);
}

int RunThisProgramAgain(const std::string& extra_arguments) {
  // Run again as this copy is: in this directory, with its settings file.
  if (g_in_copy) SetEnvironmentVariableA(kCopyMarker, kRunAgain);
  int code = Run(ProgramPathUtf8(), L" " + WideFromUtf8(extra_arguments), ProgramDirectoryUtf8());
  if (g_in_copy) SetEnvironmentVariableA(kCopyMarker, nullptr);
  return code;
}

int RunThisProgramAnew(const std::string& extra_arguments) {
  // A copy has its marker cleared: the program starts as an original does.
  return Run(ProgramPathUtf8(), L" " + WideFromUtf8(extra_arguments), ProgramDirectoryUtf8());
}

bool InScratchCopy() { return g_in_copy; }

bool RunFromScratchCopy(int& exit_code) {
  exit_code = 1;
  if (const char* marker = std::getenv(kCopyMarker)) {
    std::wstring file = WideFromUtf8(ProgramDirectoryUtf8() + kNormalEndFile);
    if (std::string(marker) == kFirstCopy && file.size() < MAX_PATH * 4) {
      file.copy(g_normal_end_file, file.size());
      std::atexit(NoteNormalEnd);
    }
    // Programs this copy starts (the host tool) make copies of their own.
    SetEnvironmentVariableA(kCopyMarker, nullptr);
    g_in_copy = true;
    return true;
  }
  std::string program = ProgramPathUtf8();
  std::string source = ProgramDirectoryUtf8();
  std::string name = program.substr(source.size());

  g_interrupted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(NoteInterruption, TRUE);
  wchar_t temp[MAX_PATH + 1] = {};
  std::string directory;
  if (GetTempPathW(MAX_PATH + 1, temp))
    directory = Utf8FromWide(temp) + "vantrel-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount()) + "\\";
  if (directory.empty() || !CreateDirectoryW(WideFromUtf8(directory).c_str(), nullptr)) {
    std::fprintf(stderr, "cannot make a scratch directory (error %lu)\n", GetLastError());
    return false;
  }
  for (const std::string& file : {name, std::string("in_Vantrel.dll"), std::string("wnaspi32.dll")})
    CopyFileW(WideFromUtf8(source + file).c_str(), WideFromUtf8(directory + file).c_str(), FALSE);

  SetEnvironmentVariableA(kCopyMarker, kFirstCopy);
  if (WaitForSingleObject(g_interrupted, 0) == WAIT_OBJECT_0) {
    exit_code = static_cast<int>(STATUS_CONTROL_C_EXIT);
  } else {
    exit_code = Run(directory + name, ArgumentsOfThisRun(), directory);
    if (GetFileAttributesW(WideFromUtf8(directory + kNormalEndFile).c_str()) == INVALID_FILE_ATTRIBUTES) {
      std::fprintf(stderr, "%s ended without returning from main (killed, or crashed; exit code %d): failed\n",
                   name.c_str(), exit_code);
      if (exit_code == 0) exit_code = 1;
    }
  }
  RemoveDirectoryWithFiles(WideFromUtf8(directory));
  return false;
}
