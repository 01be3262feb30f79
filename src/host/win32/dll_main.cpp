// The DLL's entry point, linked into in_Vantrel.dll only.
//
// The statically linked threading runtime (winpthreads, which libstdc++ and
// libgcc use for their locks and one-time initialisation) keeps a record for
// every thread that enters it: an event, a duplicate of the thread's handle and
// a TLS index for finding the record. libgcc's registration of the DLL's unwind
// tables enters it on the loading thread, so every load creates one. A thread
// that ends hands its record back through the runtime's thread-detach callback,
// but the runtime does nothing of the kind when it is unloaded: each
// LoadLibrary/FreeLibrary cycle kept one event, one thread handle and one TLS
// index, and after about a thousand cycles TlsAlloc failed and the runtime
// aborted the host. At FreeLibrary the unloading thread therefore hands its
// record back as a thread that ends would, and the index goes with it.
#include <windows.h>

#include <vector>

// The runtime's TLS callback: it frees the calling thread's record on
// DLL_THREAD_DETACH and clears the record's TLS slot.
extern "C" PIMAGE_TLS_CALLBACK __xl_f;

namespace {

constexpr DWORD kTlsSlots = TLS_MINIMUM_AVAILABLE + 1024;  // the process's slots, expansion included

void ReleaseThreadingRuntime(HINSTANCE instance) {
  std::vector<void*> before(kTlsSlots);
  for (DWORD index = 0; index < kTlsSlots; ++index) before[index] = TlsGetValue(index);
  __xl_f(instance, DLL_THREAD_DETACH, nullptr);
  // The runtime keeps its index to itself; the slot its callback just cleared is it.
  for (DWORD index = 0; index < kTlsSlots; ++index)
    if (before[index] && !TlsGetValue(index)) TlsFree(index);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  // reserved is null for FreeLibrary; at process exit nothing needs handing back.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) ReleaseThreadingRuntime(instance);
  return TRUE;
}
