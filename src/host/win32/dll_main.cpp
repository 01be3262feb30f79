// The DLL's entry point, linked into in_Vantrel.dll only.
//
// The plug-in is built on the compiler's win32 thread model, so the C++
// runtime linked into it locks with the system's own primitives and keeps
// nothing per thread: no threading runtime records the threads that call in,
// records that an unload on one thread could never return for the others.
// What the runtime still takes once per load and never hands back by itself
// goes back here when the host unloads the module:
//  - the semaphores behind its locks (libgcc's lock over its list of unwind
//    tables, which every load registers, and libstdc++'s lock for the first
//    use of a function's static): the runtime makes them through this
//    module's import of CreateSemaphoreW, which is pointed at a function that
//    keeps them, and they are closed at FreeLibrary;
//  - libstdc++'s pool for exceptions thrown when memory runs out, allocated
//    at load (about 18.5 KiB).
// A load in which an exception was thrown (here only when memory ran out)
// also keeps the TLS index of libgcc's emulated thread-local storage, which
// the runtime never frees and does not name.
#include <windows.h>

#include "host/kept_discs.h"

namespace __gnu_cxx {
// libstdc++'s hook for leak checkers: frees the exception pool.
void __freeres() noexcept;
}  // namespace __gnu_cxx

namespace {

// A few per load in practice; one made past the table is left to the process.
constexpr LONG kMaxSemaphores = 64;
HANDLE g_semaphores[kMaxSemaphores];
LONG g_semaphore_count = 0;

HANDLE WINAPI KeptSemaphore(LPSECURITY_ATTRIBUTES attributes, LONG initial, LONG maximum, LPCWSTR name) {
  // The Ex form, since the plain name's import is this function.
  HANDLE made = CreateSemaphoreExW(attributes, initial, maximum, name, 0, SEMAPHORE_ALL_ACCESS);
  if (made) {
    LONG slot = InterlockedIncrement(&g_semaphore_count) - 1;
    if (slot < kMaxSemaphores) g_semaphores[slot] = made;
  }
  return made;
}

// Runs before the runtime's own teardown (static destructors, the unwind
// tables' deregistration). No other thread runs module code any more, so the
// locks that teardown takes are never contended and never wait on their
// semaphores.
void ReleaseRuntime() {
  __gnu_cxx::__freeres();
  const LONG kept = g_semaphore_count < kMaxSemaphores ? g_semaphore_count : kMaxSemaphores;
  for (LONG i = 0; i < kept; ++i) CloseHandle(g_semaphores[i]);
  g_semaphore_count = 0;
}

}  // namespace

// The import entry that the runtime's calls to CreateSemaphoreW go through.
// Defined here, it takes the place of the import library's.
extern "C" decltype(&CreateSemaphoreW) runtime_create_semaphore __asm__("__imp__CreateSemaphoreW@16");
decltype(&CreateSemaphoreW) runtime_create_semaphore = KeptSemaphore;

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  // reserved is null for FreeLibrary; at process exit nothing needs handing back.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) ReleaseRuntime();
  // A host thread that ends leaves its row of kept answers to the next one.
  if (reason == DLL_THREAD_DETACH) ForgetThisThreadsDiscs();
  return TRUE;
}
