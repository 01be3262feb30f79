/*
 * Keeps one process-wide BenchState and points a module's imports at replacement functions, while
 * Real() holds the system's own addresses. The constructor resolves those addresses and then
 * publishes the state; Attach patches imports and stores what it patched, so that Detach can undo
 * it. The methods hold a BenchLock while they touch the state and hand out copies of the records.
 * Changes to the drives, the ASPI setup or the attached modules end with ConfigureAspiStandIn,
 * called once the lock is released.
 */
#include "win32/device_bench.h"

#include <cstdio>
#include <cstdlib>

#include "common/common.h"
#include "win32/bench_state.h"

namespace {

// Made on first use and never deleted, so the lock works in whatever order static objects are
// built and destroyed.
CRITICAL_SECTION* Lock() {
  static CRITICAL_SECTION* lock = [] {
    static CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    return &section;
  }();
  return lock;
}

BenchState* g_state = nullptr;

// Looks only in modules already loaded, since GetModuleHandleA loads nothing. A failed lookup
// aborts, so Real() never holds a null pointer.
template <typename T>
T SystemFunction(const char* dll, const char* name) {
  HMODULE module = GetModuleHandleA(dll);
  FARPROC address = module ? GetProcAddress(module, name) : nullptr;
  if (!address) {
    std::fprintf(stderr, "device bench: %s!%s not found\n", dll, name);
    std::abort();
  }
  return reinterpret_cast<T>(reinterpret_cast<void*>(address));
}

struct Redirect {
  const char* name;
  void* replacement;
};

// The casts drop type checking: a replacement needs the exact signature and calling convention of
// the function it stands for.
const Redirect kRedirects[] = {
    {"CreateFileA", reinterpret_cast<void*>(&BenchCreateFileA)},
    {"DeviceIoControl", reinterpret_cast<void*>(&BenchDeviceIoControl)},
    {"CloseHandle", reinterpret_cast<void*>(&BenchCloseHandle)},
    {"GetVolumeInformationA", reinterpret_cast<void*>(&BenchGetVolumeInformationA)},
    {"GetLogicalDriveStringsA", reinterpret_cast<void*>(&BenchGetLogicalDriveStringsA)},
    {"GetDriveTypeA", reinterpret_cast<void*>(&BenchGetDriveTypeA)},
    {"LoadLibraryExA", reinterpret_cast<void*>(&BenchLoadLibraryExA)},
    {"FreeLibrary", reinterpret_cast<void*>(&BenchFreeLibrary)},
    {"MessageBoxA", reinterpret_cast<void*>(&BenchMessageBoxA)},
    {"PostMessageA", reinterpret_cast<void*>(&BenchPostMessageA)},
};

// Copies under the lock, so a caller can walk the result while other threads go on recording.
// Without a bench the result is empty.
template <typename T>
std::vector<T> Copy(std::vector<T> BenchState::*records) {
  BenchLock lock;
  return Bench() ? Bench()->*records : std::vector<T>{};
}

}  // namespace

const RealFunctions& Real() {
  static const RealFunctions functions = [] {
    // A console program may not have user32.dll loaded yet, and SystemFunction would then abort on
    // MessageBoxA.
    LoadLibraryA("user32.dll");  // before any import is rewritten
    RealFunctions f;
    f.CreateFileA = SystemFunction<decltype(f.CreateFileA)>("kernel32.dll", "CreateFileA");
    f.DeviceIoControl = SystemFunction<decltype(f.DeviceIoControl)>("kernel32.dll", "DeviceIoControl");
    f.CloseHandle = SystemFunction<decltype(f.CloseHandle)>("kernel32.dll", "CloseHandle");
    f.GetVolumeInformationA =
        SystemFunction<decltype(f.GetVolumeInformationA)>("kernel32.dll", "GetVolumeInformationA");
    f.GetLogicalDriveStringsA =
        SystemFunction<decltype(f.GetLogicalDriveStringsA)>("kernel32.dll", "GetLogicalDriveStringsA");
    f.GetDriveTypeA = SystemFunction<decltype(f.GetDriveTypeA)>("kernel32.dll", "GetDriveTypeA");
    f.LoadLibraryA = SystemFunction<decltype(f.LoadLibraryA)>("kernel32.dll", "LoadLibraryA");
    f.LoadLibraryExA = SystemFunction<decltype(f.LoadLibraryExA)>("kernel32.dll", "LoadLibraryExA");
    f.FreeLibrary = SystemFunction<decltype(f.FreeLibrary)>("kernel32.dll", "FreeLibrary");
    f.MessageBoxA = SystemFunction<decltype(f.MessageBoxA)>("user32.dll", "MessageBoxA");
    f.PostMessageA = SystemFunction<decltype(f.PostMessageA)>("user32.dll", "PostMessageA");
    return f;
  }();
  return functions;
}

BenchLock::BenchLock() { EnterCriticalSection(Lock()); }
BenchLock::~BenchLock() { LeaveCriticalSection(Lock()); }

// Takes no lock itself: callers hold a BenchLock for as long as they use the pointer, because the
// destructor deletes the state under that lock.
BenchState* Bench() { return g_state; }
void SetBench(BenchState* state) { g_state = state; }

BenchDrive* FindDrive(BenchState& state, char letter) {
  letter = AsciiUpper(letter);
  for (auto& drive : state.drives)
    if (drive->letter == letter && drive->drive) return drive.get();
  return nullptr;
}

// Both "d:" and "D:\" give 'D'; "D:\x" and an empty string give 0. Each test guards the next
// index, so nothing is read past the terminator.
char DriveLetterOfRoot(const char* root) {
  if (!root) return 0;
  char letter = AsciiUpper(root[0]);
  if (letter < 'A' || letter > 'Z' || root[1] != ':') return 0;
  if (root[2] == '\0' || (root[2] == '\\' && root[3] == '\0')) return letter;
  return 0;
}

DeviceBench::DeviceBench() {
  Real();
  BenchLock lock;
  if (Bench()) {
    std::fprintf(stderr, "device bench: only one bench at a time\n");
    std::abort();
  }
  SetBench(new BenchState);
}

DeviceBench::~DeviceBench() {
  Detach();
  ReleaseAspiStandIn();
  BenchLock lock;
  BenchState* state = Bench();
  SetBench(nullptr);
  // Handles still open are the code under test's to close: their tokens stay
  // open, so that a late CloseHandle cannot hit a reused handle value.
  delete state;
}

void DeviceBench::AddDrive(char letter, VirtualDrive& drive, BenchDriveOptions options) {
  letter = AsciiUpper(letter);
  {
    BenchLock lock;
    BenchState& state = *Bench();
    BenchDrive* existing = nullptr;
    for (auto& entry : state.drives)
      if (entry->letter == letter) existing = entry.get();
    // An existing entry is changed in place, not replaced, because open handles refer to their
    // entry.
    if (existing) {
      existing->drive = &drive;
      existing->options = options;
    } else {
      state.drives.push_back(std::make_unique<BenchDrive>(BenchDrive{letter, &drive, options}));
    }
  }
  ConfigureAspiStandIn();
}

void DeviceBench::SetAspi(AspiSetup setup) {
  {
    BenchLock lock;
    Bench()->aspi = std::move(setup);
  }
  ConfigureAspiStandIn();
}

// One import found is enough for success; names the module does not import add nothing to the
// list.
bool DeviceBench::Attach(HMODULE module) {
  std::vector<PatchedImport> patched;
  for (const Redirect& r : kRedirects) {
    std::vector<PatchedImport> some = RedirectImport(module, r.name, r.replacement);
    patched.insert(patched.end(), some.begin(), some.end());
  }
  if (patched.empty()) return false;
  {
    BenchLock lock;
    Bench()->attached.emplace_back(module, std::move(patched));
  }
  ConfigureAspiStandIn();
  return true;
}

void DeviceBench::Detach() {
  BenchLock lock;
  BenchState& state = *Bench();
  // Newest first, so a module attached twice has its oldest patch undone last. Clearing the list
  // leaves nothing to do for a second Detach, such as the destructor's.
  for (auto it = state.attached.rbegin(); it != state.attached.rend(); ++it) RestoreImports(it->second);
  state.attached.clear();
}

void DeviceBench::SetMessageBoxAnswer(int answer) {
  BenchLock lock;
  Bench()->message_box_answer = answer;
}

std::vector<RecordedMessageBox> DeviceBench::MessageBoxes() const { return Copy(&BenchState::message_boxes); }
std::vector<RecordedPost> DeviceBench::Posts() const { return Copy(&BenchState::posts); }
std::vector<RecordedOpen> DeviceBench::Opens() const { return Copy(&BenchState::opens); }
std::vector<RecordedIoctl> DeviceBench::Ioctls() const { return Copy(&BenchState::ioctls); }

// Filters the copy that Ioctls() returns, so the lock is not held during the loop; matches keep
// the order in which they were recorded.
std::vector<RecordedIoctl> DeviceBench::Ioctls(char letter, DWORD code) const {
  letter = AsciiUpper(letter);
  std::vector<RecordedIoctl> matching;
  for (const RecordedIoctl& r : Ioctls())
    if (r.letter == letter && r.code == code) matching.push_back(r);
  return matching;
}

std::vector<BenchAspiRecord> DeviceBench::AspiRequests() const { return StandInRequests(); }

unsigned DeviceBench::AspiLoadAttempts() const {
  BenchLock lock;
  return Bench()->aspi_load_attempts;
}

unsigned DeviceBench::AspiReleases() const {
  BenchLock lock;
  return Bench()->aspi_releases;
}

unsigned DeviceBench::OpenHandles(char letter) const {
  letter = AsciiUpper(letter);
  BenchLock lock;
  unsigned count = 0;
  for (auto& open : Bench()->handles)
    if (open.second.entry->letter == letter) ++count;
  return count;
}

// Resets records and counters only: drives, open handles, attached modules and the message box
// answer stay.
void DeviceBench::ClearRecords() {
  {
    BenchLock lock;
    BenchState& state = *Bench();
    state.message_boxes.clear();
    state.posts.clear();
    state.opens.clear();
    state.ioctls.clear();
    state.aspi_load_attempts = 0;
    state.aspi_releases = 0;
  }
  ClearStandInRequests();
}
