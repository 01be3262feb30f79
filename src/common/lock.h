// A lock for data that threads share. The Windows build takes the system's
// slim reader/writer lock (win32/lock.cpp), so that the plug-in links no
// threading runtime, which would keep records of the host's threads past an
// unload; the native build takes std::mutex (native/lock.cpp). Not recursive,
// needs no clean-up, and a global one needs no construction at load.
#pragma once

#ifndef _WIN32
#include <condition_variable>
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
  friend class TCondition;
#ifdef _WIN32
  void* state_ = nullptr;  // an SRWLOCK: one pointer, unlocked at zero
#else
  std::mutex mutex_;
#endif
};

// Waiting under a lock until another thread says something changed: the
// system's condition variable in the Windows build, std::condition_variable
// natively. Wait is called with the lock held, leaves it while it waits and
// holds it again when it returns, also without a wake (callers look again).
class TCondition {
 public:
  TCondition() = default;
  TCondition(const TCondition&) = delete;
  TCondition& operator=(const TCondition&) = delete;

  void Wait(TLock& lock);
  void WakeAll();

 private:
#ifdef _WIN32
  void* state_ = nullptr;  // a CONDITION_VARIABLE: one pointer, zero at rest
#else
  std::condition_variable condition_;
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
