// Internals of the device bench, shared by its files: the one bench's state,
// its lock, and the system's own functions that the bench passes calls to.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "win32/device_bench.h"
#include "win32/iat_hook.h"

// The system's functions, taken from the system DLLs themselves: once a
// program's own imports are rewritten, calling them by name would come back
// into the bench.
struct RealFunctions {
  decltype(&::CreateFileA) CreateFileA;
  decltype(&::DeviceIoControl) DeviceIoControl;
  decltype(&::CloseHandle) CloseHandle;
  decltype(&::GetVolumeInformationA) GetVolumeInformationA;
  decltype(&::GetLogicalDriveStringsA) GetLogicalDriveStringsA;
  decltype(&::GetDriveTypeA) GetDriveTypeA;
  decltype(&::LoadLibraryA) LoadLibraryA;
  decltype(&::LoadLibraryExA) LoadLibraryExA;
  decltype(&::FreeLibrary) FreeLibrary;
  decltype(&::MessageBoxA) MessageBoxA;
  decltype(&::PostMessageA) PostMessageA;
};
const RealFunctions& Real();

struct BenchDrive {
  char letter;
  VirtualDrive* drive;
  BenchDriveOptions options;
};

struct OpenDevice {
  BenchDrive* entry;
  bool read;
  bool write;
};

struct BenchState {
  std::vector<std::unique_ptr<BenchDrive>> drives;  // stable addresses for open handles
  std::vector<std::pair<HANDLE, OpenDevice>> handles;
  AspiSetup aspi;
  HMODULE standin = nullptr;  // the bench's own reference on the stand-in
  unsigned aspi_load_attempts = 0;
  std::vector<HMODULE> aspi_loads;  // what LoadLibraryExA gave for wnaspi32.dll
  unsigned aspi_releases = 0;       // FreeLibrary calls on one of those
  int message_box_answer = IDOK;
  std::vector<std::pair<HMODULE, std::vector<PatchedImport>>> attached;
  std::vector<RecordedMessageBox> message_boxes;
  std::vector<RecordedPost> posts;
  std::vector<RecordedOpen> opens;
  std::vector<RecordedIoctl> ioctls;
};

// Held while the state is read or written; recursive. Never held while a
// drive runs a request or a latency sleeps.
class BenchLock {
 public:
  BenchLock();
  ~BenchLock();
  BenchLock(const BenchLock&) = delete;
  BenchLock& operator=(const BenchLock&) = delete;
};

// The current bench's state, null when there is none; use under BenchLock.
BenchState* Bench();
void SetBench(BenchState* state);

// The bench drive on letter (any case), null when there is none.
BenchDrive* FindDrive(BenchState& state, char letter);
// "X:" or "X:\" (any case) gives the letter in upper case, else 0.
char DriveLetterOfRoot(const char* root);

// The replacements, by file.
HANDLE WINAPI BenchCreateFileA(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
BOOL WINAPI BenchDeviceIoControl(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
BOOL WINAPI BenchCloseHandle(HANDLE);
BOOL WINAPI BenchGetVolumeInformationA(LPCSTR, LPSTR, DWORD, LPDWORD, LPDWORD, LPDWORD, LPSTR, DWORD);
DWORD WINAPI BenchGetLogicalDriveStringsA(DWORD, LPSTR);
UINT WINAPI BenchGetDriveTypeA(LPCSTR);
HMODULE WINAPI BenchLoadLibraryExA(LPCSTR, HANDLE, DWORD);
BOOL WINAPI BenchFreeLibrary(HMODULE);
int WINAPI BenchMessageBoxA(HWND, LPCSTR, LPCSTR, UINT);
BOOL WINAPI BenchPostMessageA(HWND, UINT, WPARAM, LPARAM);

// The stand-in: loads it when the setup uses it and hands it the bench's
// drives and setup; lets it go otherwise. Call without BenchLock held.
void ConfigureAspiStandIn();
void ReleaseAspiStandIn();
std::vector<BenchAspiRecord> StandInRequests();
void ClearStandInRequests();
