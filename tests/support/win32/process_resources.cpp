/*
 * Measures what the process holds by probing: it tries handle values, takes the free TLS indexes
 * and walks the address space.
 */
#include "win32/process_resources.h"

#include <windows.h>

#include <cstdint>
#include <vector>

unsigned OpenHandleCount() {
  unsigned count = 0;
  // Handle values are multiples of four, so this makes 16383 tries, from 4 to 0xFFFC.
  for (uintptr_t value = 4; value < 0x10000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

unsigned FreeTlsIndexes() {
  std::vector<DWORD> taken;
  for (DWORD index; (index = TlsAlloc()) != TLS_OUT_OF_INDEXES;) taken.push_back(index);
  // Without this the count itself would use up the indexes.
  for (DWORD index : taken) TlsFree(index);
  return static_cast<unsigned>(taken.size());
}

size_t CommittedPrivateBytes() {
  size_t total = 0;
  MEMORY_BASIC_INFORMATION region;
  for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    // An end that does not lie beyond the current address means the sum wrapped, and the walk
    // would not finish.
    if (next <= at) break;
    at = next;
  }
  return total;
}
