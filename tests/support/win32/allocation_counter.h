// Counts the heap allocations a loaded module makes through the C runtime
// (malloc, calloc, realloc) on threads other than the one that set up the
// counter: evidence that a worker thread of the plug-in allocates nothing per
// unit of work. One counter at a time; the module's imports are put back when
// it goes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "win32/iat_hook.h"

class AllocationCounter {
 public:
  explicit AllocationCounter(HMODULE module);
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

  // False when the module imports none of the three functions.
  bool Active() const { return !patched_.empty(); }
  // Allocations made since construction or the last Reset.
  uint64_t OnOtherThreads() const;
  void Reset();

 private:
  std::vector<PatchedImport> patched_;
};
