// A data buffer placed on an adapter's alignment mask: the allocation is
// mask + size bytes and the buffer starts at its first address whose bits in
// the mask are all 0. The allocation, not the aligned address, is what is freed.
#pragma once

#include <cstdint>

// First address at or after start whose bits in mask are 0; it lies at most
// mask bytes after start.
uintptr_t FirstAlignedAddress(uintptr_t start, uint16_t mask);

class TAlignedBuffer {
 public:
  TAlignedBuffer() = default;
  ~TAlignedBuffer() { Release(); }
  TAlignedBuffer(const TAlignedBuffer&) = delete;
  TAlignedBuffer& operator=(const TAlignedBuffer&) = delete;

  // False (and no buffer) when the memory cannot be had.
  bool Allocate(uint32_t size, uint16_t mask);
  void Release();
  // Forgets the allocation without freeing it: for a request that never
  // completed, whose manager may still write into the buffer.
  void Abandon();

  uint8_t* Data() const { return data_; }
  uint32_t Size() const { return size_; }

 private:
  uint8_t* allocation_ = nullptr;
  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
};
