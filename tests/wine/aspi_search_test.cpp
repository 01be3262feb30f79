// Where the ASPI manager is loaded from: a copy of this program, alone in a
// folder of its own, is started from another folder that holds a
// wnaspi32.dll (also put on PATH), as a player is when the user opens a file
// from a download folder. It loads the manager with the plug-in's own code
// and says in its exit code where the loaded one came from, or that the
// manager was asked for by its bare name: Wine finds its own manager in the
// system folder first, where today's Windows has none and such a search goes
// on into the current folder and PATH.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/common.h"
#include "device/win32/cdaspi.h"
#include "win32/iat_hook.h"
#include "win32/scratch_copy.h"

namespace {

constexpr char kChildArgument[] = "--load-the-manager";

enum ManagerOrigin {
  kNoManager = 0,
  kFromProgramFolder = 1,
  kFromCurrentFolder = 2,
  kFromElsewhere = 3,
  kSearchedByName = 4,
};

bool g_searched_by_name = false;
// The system's own, for once this program's imports point here.
decltype(&::LoadLibraryExA) g_load_library_ex = nullptr;

void NoteManagerName(const char* name) {
  if (name && AsciiEqualNoCase(name, kAspiManagerFile)) g_searched_by_name = true;
}

HMODULE WINAPI RecordingLoadLibraryA(LPCSTR name) {
  NoteManagerName(name);
  return g_load_library_ex(name, nullptr, 0);
}

HMODULE WINAPI RecordingLoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) {
  NoteManagerName(name);
  return g_load_library_ex(name, file, flags);
}

std::string FolderOfPath(const std::string& path) { return path.substr(0, path.find_last_of('\\') + 1); }

std::string CurrentFolder() {
  char path[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, path);
  std::string folder = path;
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

int LoadTheManagerAndSayFromWhere() {
  g_load_library_ex = reinterpret_cast<decltype(&::LoadLibraryExA)>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryExA")));
  RedirectImport(GetModuleHandleA(nullptr), "LoadLibraryA", reinterpret_cast<void*>(&RecordingLoadLibraryA));
  RedirectImport(GetModuleHandleA(nullptr), "LoadLibraryExA", reinterpret_cast<void*>(&RecordingLoadLibraryExA));
  LoadAspi();
  if (g_searched_by_name) return kSearchedByName;
  HMODULE manager = GetModuleHandleA(kAspiManagerFile);
  if (!manager) return kNoManager;
  char path[MAX_PATH] = {};
  GetModuleFileNameA(manager, path, MAX_PATH);
  std::string folder = FolderOfPath(path);
  if (AsciiEqualNoCase(folder, ProgramDirectory())) return kFromProgramFolder;
  if (AsciiEqualNoCase(folder, CurrentFolder())) return kFromCurrentFolder;
  return kFromElsewhere;
}

std::string NewTempFolder(const char* name) {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + "vantrel-" + name + "-" + std::to_string(GetCurrentProcessId()) + "\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

void RemoveFolder(const std::string& folder, std::initializer_list<const char*> files) {
  for (const char* file : files) DeleteFileA((folder + file).c_str());
  RemoveDirectoryA(folder.c_str());
}

// Runs program in current_folder with current_folder first on PATH.
int RunFrom(const std::string& program, const std::string& current_folder) {
  char old_path[32767] = {};
  GetEnvironmentVariableA("PATH", old_path, sizeof old_path);
  SetEnvironmentVariableA("PATH", (current_folder + ";" + old_path).c_str());
  std::string command = "\"" + program + "\" " + kChildArgument;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  BOOL started = CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                current_folder.c_str(), &startup, &process);
  SetEnvironmentVariableA("PATH", old_path);
  if (!started) return -1;
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = static_cast<DWORD>(-1);
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

TEST(AspiSearch, AManagerInTheCurrentFolderOrOnPathIsNotLoadedOneBesideTheProgramIs) {
  const std::string standin = ProgramDirectory() + kAspiManagerFile;
  const std::string program_folder = NewTempFolder("program");
  const std::string download_folder = NewTempFolder("downloads");
  const std::string program = program_folder + "aspi_search_test.exe";
  ASSERT_TRUE(CopyFileA((ProgramDirectory() + "aspi_search_test.exe").c_str(), program.c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(standin.c_str(), (download_folder + kAspiManagerFile).c_str(), FALSE));

  int planted_only = RunFrom(program, download_folder);
  EXPECT_TRUE(planted_only == kNoManager || planted_only == kFromElsewhere)
      << "the manager was looked for by name or taken from the current folder (" << planted_only << ")";

  ASSERT_TRUE(CopyFileA(standin.c_str(), (program_folder + kAspiManagerFile).c_str(), FALSE));
  EXPECT_EQ(RunFrom(program, download_folder), kFromProgramFolder);

  RemoveFolder(program_folder, {"aspi_search_test.exe", kAspiManagerFile});
  RemoveFolder(download_folder, {kAspiManagerFile});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == kChildArgument) return LoadTheManagerAndSayFromWhere();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
