// The live extended reads by handle. A caller's handle is looked up here and
// never taken for a pointer, so a handle that was closed already, or never
// given out, is refused without touching memory. Handles are not given out
// twice.
//
// Thread-safe: each read is used by one thread at a time, which borrows it
// for the length of one call; a close that comes meanwhile (from Quit, or
// from a careless caller on another thread) takes the handle out at once and
// leaves the release of the read to the borrower's return.
#pragma once

#include <cstdint>
#include <memory>

#include "playback/extended_read.h"

// Keeps an open read; its handle, never 0, or 0 when it cannot be kept.
intptr_t AdoptExtendedRead(std::unique_ptr<TExtendedRead> read);

// One call's use of a live handle's read. Empty for a handle that is not
// live, or that another thread is using this moment.
class TBorrowedRead {
 public:
  explicit TBorrowedRead(intptr_t handle);
  ~TBorrowedRead();
  TBorrowedRead(const TBorrowedRead&) = delete;
  TBorrowedRead& operator=(const TBorrowedRead&) = delete;

  TExtendedRead* get() const { return read_; }

 private:
  intptr_t handle_;
  TExtendedRead* read_ = nullptr;
};

// Closes a live handle; nothing for any other value.
void CloseExtendedRead(intptr_t handle);
// Quit: every handle closed.
void CloseAllExtendedReads();
