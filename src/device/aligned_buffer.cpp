/*
 * Provides a buffer aligned to a mask by allocating mask extra bytes and moving the start up to
 * the first address that fits.
 */
#include "device/aligned_buffer.h"

#include <cstddef>
#include <new>

// With mask 3, a start of 0x1001 moves to 0x1004; a start that already fits is returned unchanged.
uintptr_t FirstAlignedAddress(uintptr_t start, uint16_t mask) {
  uintptr_t p = start;
  while ((p & mask) != 0) ++p;
  return p;
}

bool TAlignedBuffer::Allocate(uint32_t size, uint16_t mask) {
  Release();
  // Added in 64 bits so the sum cannot wrap: size 0xFFFFFFFF with mask 1 gives 0x100000000, which
  // is refused below.
  uint64_t total = uint64_t{size} + mask;
  // Size 0 with mask 0 still allocates one byte.
  if (total == 0) total = 1;
  if (total > UINT32_MAX) return false;
  allocation_ = new (std::nothrow) uint8_t[static_cast<std::size_t>(total)];
  if (!allocation_) return false;
  uintptr_t start = reinterpret_cast<uintptr_t>(allocation_);
  data_ = allocation_ + (FirstAlignedAddress(start, mask) - start);
  size_ = size;
  return true;
}

void TAlignedBuffer::Release() {
  delete[] allocation_;
  // Clearing the pointers makes a repeated Release harmless, as deleting null does nothing.
  Abandon();
}

void TAlignedBuffer::Abandon() {
  allocation_ = nullptr;
  data_ = nullptr;
  size_ = 0;
}
