// What a lookup thread shares with the disc-information object that started
// it. The thread never touches the object: it works on its own copies of the
// settings and the disc description, and everything that must reach the
// object passes through the gate, under its lock, checked against the
// generation the thread was started under. Cancelling bumps the generation,
// so whatever a cancelled lookup attempts afterwards is refused.
//
// A lookup thread therefore runs like this:
//   generation = gate->Generation();                       (host's thread, at start)
//   ... talk to the server on a socket of its own, waiting in short select
//       slices and ending once Generation() is no longer its generation ...
//   Deliver(generation, &names or nullptr, store-and-notify), once: the native
//       dialogue as soon as its record is complete, before its quit; otherwise
//       after closing its socket
//   FreeLibraryAndExitThread on the module reference taken when it started
// The host's thread picks a delivered result up with TakeFinished.
#pragma once

#include <cstdint>
#include <functional>
#include "common/lock.h"
#include "metadata/disc_names.h"
#include "metadata/release_candidates.h"

constexpr uintptr_t kNoSocket = ~uintptr_t{0};  // INVALID_SOCKET

class TLookupGate {
 public:
  // Either thread: the host's at a lookup's start, the lookup's to see
  // whether it has been cancelled.
  uint32_t Generation();

  // Host's thread.
  // Refuses everything the running lookup attempts from now on, closes a
  // socket handed over with AttachSocket and drops a result it delivered but
  // nobody took, or, given kept, hands that result over as TakeFinished
  // would (true when there was one). Never waits for the network; it waits
  // only while a delivery is being stored.
  bool Cancel(TDiscNames* kept = nullptr, bool* has_names = nullptr, TReleaseCandidates* kept_candidates = nullptr);
  // True once after the current lookup delivered; names and has_names carry
  // what it found, candidates the releases that could name the disc.
  bool TakeFinished(TDiscNames& names, bool& has_names, TReleaseCandidates* candidates = nullptr);
  // Whether a delivered record may go to cdplayer.ini. It follows the live
  // setting, so switching the local database off while a lookup runs stops
  // that lookup's write.
  void SetStoreLocally(bool value);

  // Lookup thread.
  // For a lookup that blocks in a socket call: hands the socket to the gate
  // so that Cancel can close it. False when the lookup is already cancelled:
  // the socket stays the caller's to close. The real lookup never does this
  // (see cddb_connection.h); the test bench's blocking fake lookup does.
  bool AttachSocket(uint32_t generation, uintptr_t socket);
  // Runs action under the lock when the lookup is still current (true), so
  // that what it stores cannot land after a Cancel has returned.
  bool WhileCurrent(uint32_t generation, const std::function<void()>& action);
  // Takes the socket back for closing; kNoSocket when Cancel closed it.
  uintptr_t DetachSocket(uint32_t generation);
  // Ends a lookup. If it is still current: keeps names (when given) for the
  // host's thread, runs while_current under the lock (the local database
  // write and the completion callback, neither of which may block for long),
  // telling it whether the record may be stored, and answers true. A
  // cancelled lookup gets false and nothing happens.
  bool Deliver(uint32_t generation, TDiscNames* names,
               const std::function<void(bool store_locally)>& while_current,
               TReleaseCandidates* candidates = nullptr);

 private:
  TLock lock_;
  uint32_t generation_ = 0;
  uintptr_t socket_ = kNoSocket;
  bool finished_ = false;
  bool has_names_ = false;
  TDiscNames names_;
  TReleaseCandidates candidates_;
  bool store_locally_ = false;
};
