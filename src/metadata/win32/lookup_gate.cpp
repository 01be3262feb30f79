/*
 * Guards one lookup's result, socket and generation number with a single lock that each method
 * holds from start to end. Deliver fills the result, and TakeFinished or Cancel empties it, so it
 * is handed out at most once. Only Cancel changes the number: a lookup started at 4 is refused
 * once Cancel has made it 5.
 */
#include "metadata/win32/lookup_gate.h"

#include <winsock2.h>

#include <utility>

uint32_t TLookupGate::Generation() {
  TLockHold hold(lock_);
  return generation_;
}

bool TLookupGate::Cancel(TDiscNames* kept, bool* has_names, TReleaseCandidates* kept_candidates) {
  TLockHold hold(lock_);
  ++generation_;
  if (socket_ != kNoSocket) closesocket(static_cast<SOCKET>(socket_));
  // Cleared so that neither a later Cancel nor DetachSocket yields the closed handle again.
  socket_ = kNoSocket;
  // Under the same lock as the generation, so that a delivery is either
  // handed over here or refused: never stored in the file and then dropped.
  bool handed_over = kept && finished_;
  if (handed_over) {
    if (has_names) *has_names = has_names_;
    if (has_names_) *kept = std::move(names_);
    if (kept_candidates) *kept_candidates = std::move(candidates_);
  }
  finished_ = false;
  has_names_ = false;
  names_ = TDiscNames{};
  candidates_.clear();
  return handed_over;
}

// True with has_names false means the lookup ended without names; on false the arguments are
// untouched.
bool TLookupGate::TakeFinished(TDiscNames& names, bool& has_names, TReleaseCandidates* candidates) {
  TLockHold hold(lock_);
  if (!finished_) return false;
  finished_ = false;
  has_names = has_names_;
  if (has_names_) names = std::move(names_);
  if (candidates) *candidates = std::move(candidates_);
  has_names_ = false;
  names_ = TDiscNames{};
  candidates_.clear();
  return true;
}

void TLookupGate::SetStoreLocally(bool value) {
  TLockHold hold(lock_);
  store_locally_ = value;
}

bool TLookupGate::AttachSocket(uint32_t generation, uintptr_t socket) {
  TLockHold hold(lock_);
  if (generation != generation_) return false;
  socket_ = socket;
  return true;
}

// Other threads' calls to the gate wait until action returns.
bool TLookupGate::WhileCurrent(uint32_t generation, const std::function<void()>& action) {
  TLockHold hold(lock_);
  if (generation != generation_) return false;
  action();
  return true;
}

uintptr_t TLookupGate::DetachSocket(uint32_t generation) {
  TLockHold hold(lock_);
  if (generation != generation_) return kNoSocket;
  uintptr_t socket = socket_;
  socket_ = kNoSocket;
  return socket;
}

bool TLookupGate::Deliver(uint32_t generation, TDiscNames* names,
                          const std::function<void(bool store_locally)>& while_current,
                          TReleaseCandidates* candidates) {
  TLockHold hold(lock_);
  if (generation != generation_) return false;
  // The host's thread cannot see this before while_current has returned, as the lock is still
  // held.
  finished_ = true;
  has_names_ = names != nullptr;
  if (names) names_ = std::move(*names);
  // Candidates are kept only along with names; those of an earlier delivery nobody took go here.
  candidates_.clear();
  if (names && candidates) candidates_ = std::move(*candidates);
  if (while_current) while_current(store_locally_);
  return true;
}
