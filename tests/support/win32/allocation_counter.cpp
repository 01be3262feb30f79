/*
 * Counts allocations by pointing a module's malloc, calloc and realloc imports at wrappers that
 * add one and forward to the runtime. The wrappers are plain functions without an object, so their
 * state is global, and a second counter would overwrite the first one's.
 */
#include "win32/allocation_counter.h"

#include <atomic>
#include <cstdlib>

namespace {

using Malloc = void*(__cdecl*)(size_t);
using Calloc = void*(__cdecl*)(size_t, size_t);
using Realloc = void*(__cdecl*)(void*, size_t);

std::atomic<uint64_t> g_allocations{0};
DWORD g_counting_thread = 0;
Malloc g_malloc = nullptr;
Calloc g_calloc = nullptr;
Realloc g_realloc = nullptr;

void Count() {
  // A realloc counts as one allocation whether or not the block grows or moves.
  if (GetCurrentThreadId() != g_counting_thread) ++g_allocations;
}

void* __cdecl CountingMalloc(size_t size) {
  Count();
  return g_malloc(size);
}

void* __cdecl CountingCalloc(size_t count, size_t size) {
  Count();
  return g_calloc(count, size);
}

void* __cdecl CountingRealloc(void* block, size_t size) {
  Count();
  return g_realloc(block, size);
}

void Add(std::vector<PatchedImport>& all, const std::vector<PatchedImport>& some) {
  all.insert(all.end(), some.begin(), some.end());
}

}  // namespace

AllocationCounter::AllocationCounter(HMODULE module) {
  // The module's own runtime, which is what its imports reach.
  HMODULE runtime = GetModuleHandleA("msvcrt.dll");
  // Leaving early keeps patched_ empty, so Active() is false and nothing needs restoring.
  if (!runtime) return;
  g_malloc = reinterpret_cast<Malloc>(reinterpret_cast<void*>(GetProcAddress(runtime, "malloc")));
  g_calloc = reinterpret_cast<Calloc>(reinterpret_cast<void*>(GetProcAddress(runtime, "calloc")));
  g_realloc = reinterpret_cast<Realloc>(reinterpret_cast<void*>(GetProcAddress(runtime, "realloc")));
  if (!g_malloc || !g_calloc || !g_realloc) return;
  // Thread and originals must be set before the first import is redirected, because another thread
  // may enter a wrapper at once.
  g_counting_thread = GetCurrentThreadId();
  g_allocations = 0;
  Add(patched_, RedirectImport(module, "malloc", reinterpret_cast<void*>(&CountingMalloc)));
  Add(patched_, RedirectImport(module, "calloc", reinterpret_cast<void*>(&CountingCalloc)));
  Add(patched_, RedirectImport(module, "realloc", reinterpret_cast<void*>(&CountingRealloc)));
}

// The saved originals stay set, so a thread still inside a wrapper can finish its call.
AllocationCounter::~AllocationCounter() { RestoreImports(patched_); }

uint64_t AllocationCounter::OnOtherThreads() const { return g_allocations; }

void AllocationCounter::Reset() { g_allocations = 0; }
