// A lock for data that threads share. The Windows build takes the system's
// slim reader/writer lock (win32/lock.cpp), so that the plug-in links no
// threading runtime, which would keep records of the host's threads past an
// unload; the native build takes std::mutex (native/lock.cpp). Not recursive,
// needs no clean-up, and a global one needs no construction at load.
#pragma once

#ifndef _WIN32
#include <mutex>
#endif

class TLock {
 public:
  constexpr TLock() = default;
  TLock(const TLock&) = delete;
  TLock& operator=(const TLock&) = delete;

  void Enter();
  void Leave();

 private:
#ifdef _WIN32
  void* state_ = nullptr;  // an SRWLOCK: one pointer, unlocked at zero
#else
  std::mutex mutex_;
#endif
};

// Holds a lock for its scope.
class TLockHold {
 public:
  explicit TLockHold(TLock& lock) : lock_(lock) { lock_.Enter(); }
  ~TLockHold() { lock_.Leave(); }
  TLockHold(const TLockHold&) = delete;
  TLockHold& operator=(const TLockHold&) = delete;

 private:
  TLock& lock_;
};
