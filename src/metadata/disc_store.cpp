/*
 * Holds a bounded set of disc records together with the state of each disc's lookups, one lane per
 * kind. BeginLookup stamps a lane with a new generation and returns a ticket carrying it; the
 * ticket stays current while some lane has that generation. lanes_lock_ guards the lanes and
 * records_lock_ the records; adding or removing a disc takes both, so either is enough to search
 * the set. Where both are needed, lanes_lock_ comes first, and the reverse order could deadlock.
 * Published records are replaced, not edited, so readers use theirs without a lock.
 */
#include "metadata/disc_store.h"

#include <algorithm>
#include <utility>

#include "common/shared_state_stamp.h"

// A lookup that ended as Found or NotFound does not count as cancelled; one replaced by a newer
// lookup of its kind for the disc does.
bool TLookupTicket::IsCancelled() const { return !Store || Store->StateOf(*this) == TLookupState::None; }

bool TLookupTicket::Deliver(const TLookupResult& result, const TWhileCurrent& while_current) const {
  return Store && Store->DeliverTicket(*this, result, while_current);
}

// BeginLookup calls shared_from_this, which needs the store to be owned by a shared_ptr, as it is
// from here on.
std::shared_ptr<TDiscStore> TDiscStore::Make() { return std::shared_ptr<TDiscStore>(new TDiscStore()); }

// The caller holds one of the locks for as long as it uses the pointer: Describe and Clear can
// move or remove the entry.
TDiscStore::TKept* TDiscStore::Find(const TDiscDescription& disc) {
  for (TKept& kept : kept_)
    if (kept.disc == disc) return &kept;
  return nullptr;
}

const TDiscStore::TKept* TDiscStore::Find(const TDiscDescription& disc) const {
  return const_cast<TDiscStore*>(this)->Find(disc);
}

TDiscStore::TLane* TDiscStore::LaneOf(const TLookupTicket& ticket) {
  // Generation 0 belongs to no lookup, so it must not match a lane.
  if (ticket.Generation == 0) return nullptr;
  for (TKept& kept : kept_) {
    TLane& lane = kept.lanes[static_cast<unsigned>(ticket.Kind)];
    if (lane.generation == ticket.Generation) return &lane;
  }
  return nullptr;
}

const TDiscStore::TLane* TDiscStore::LaneOf(const TLookupTicket& ticket) const {
  return const_cast<TDiscStore*>(this)->LaneOf(ticket);
}

// A running count serves as the time of last use: of entries marked 5, 9 and 7, the one marked 5
// makes room first. The caller holds records_lock_.
void TDiscStore::Asked(const TKept& kept) const { kept.last_asked = ++asks_; }

void TDiscStore::ChangeLocked(TKept& kept, const TLookupResult& change) {
  // The change is made on a copy, which then takes the old record's place; a reader holding the
  // old one sees no half-made change. The caller holds records_lock_.
  auto changed = std::make_shared<TDiscRecord>(*kept.record);
  change(*changed);
  kept.record = std::move(changed);
  Asked(kept);
  RaiseSharedStateStamp();
}

std::shared_ptr<const TDiscRecord> TDiscStore::Record(const TDiscDescription& disc) const {
  {
    TLockHold hold(records_lock_);
    if (const TKept* kept = Find(disc)) {
      Asked(*kept);
      return kept->record;
    }
  }
  return none_;
}

bool TDiscStore::Describes(const TDiscDescription& disc) const {
  TLockHold hold(records_lock_);
  // A mere test, so it does not count as asking and does not delay the record's removal.
  return Find(disc) != nullptr;
}

bool TDiscStore::Describe(const TDiscDescription& disc) {
  auto record = std::make_shared<TDiscRecord>();
  record->Disc = disc;
  std::shared_ptr<const TDiscRecord> dropped;  // freed outside the locks
  TLockHold lanes_hold(lanes_lock_);
  TLockHold records_hold(records_lock_);
  // A disc already kept retains its names and its lookups; it only counts as asked about again.
  if (const TKept* kept = Find(disc)) {
    Asked(*kept);
    return false;
  }
  TKept* fresh = nullptr;
  if (kept_.size() < kKeptRecords) {
    fresh = &kept_.emplace_back();
  } else {
    // The record asked about least recently makes room; its lookups end with it.
    fresh = &*std::min_element(kept_.begin(), kept_.end(),
                               [](const TKept& a, const TKept& b) { return a.last_asked < b.last_asked; });
    // Moved out first, or the reset below could free the old record while the locks are held.
    dropped = std::move(fresh->record);
    *fresh = TKept();
  }
  fresh->disc = disc;
  fresh->record = std::move(record);
  Asked(*fresh);
  RaiseSharedStateStamp();
  return true;
}

void TDiscStore::Clear() {
  std::vector<TKept> dropped;
  {
    TLockHold lanes_hold(lanes_lock_);
    TLockHold records_hold(records_lock_);
    // The entries are swapped out and freed at the end of the function, after both locks are
    // released. With their lanes gone, tickets for them read as cancelled.
    dropped.swap(kept_);
    RaiseSharedStateStamp();
  }
}

bool TDiscStore::Change(const TDiscDescription& disc, const TLookupResult& change) {
  TLockHold hold(records_lock_);
  TKept* kept = Find(disc);
  if (!kept) return false;
  ChangeLocked(*kept, change);
  return true;
}

TLookupTicket TDiscStore::BeginLookup(TLookupKind kind, const TDiscDescription& disc) {
  TLockHold hold(lanes_lock_);
  TLookupTicket ticket{shared_from_this(), kind, ++last_generation_};
  // Overwriting the lane also ends an earlier lookup of this kind for the disc, since its
  // generation is no longer found.
  if (TKept* kept = Find(disc)) kept->lanes[static_cast<unsigned>(kind)] = {ticket.Generation, TLookupState::Running};
  // Else no lane has the generation: the ticket is never current.
  return ticket;
}

void TDiscStore::CancelLookup(TLookupKind kind, const TDiscDescription& disc) {
  TLockHold hold(lanes_lock_);
  // Resets the lane whatever its state, so a finished lookup's Found or NotFound is forgotten too.
  if (TKept* kept = Find(disc)) kept->lanes[static_cast<unsigned>(kind)] = TLane{};
}

void TDiscStore::CancelLookup(const TLookupTicket& ticket) {
  TLockHold hold(lanes_lock_);
  TLane* lane = LaneOf(ticket);
  // Through a ticket only a running lookup is cancelled; a finished one keeps its outcome.
  if (lane && lane->state == TLookupState::Running) *lane = TLane{};
}

TLookupState TDiscStore::StateOf(TLookupKind kind, const TDiscDescription& disc) const {
  TLockHold hold(lanes_lock_);
  const TKept* kept = Find(disc);
  return kept ? kept->lanes[static_cast<unsigned>(kind)].state : TLookupState::None;
}

TLookupState TDiscStore::StateOf(const TLookupTicket& ticket) const {
  TLockHold hold(lanes_lock_);
  const TLane* lane = LaneOf(ticket);
  return lane ? lane->state : TLookupState::None;
}

bool TDiscStore::AnyRunning(TLookupKind kind) const {
  TLockHold hold(lanes_lock_);
  return std::any_of(kept_.begin(), kept_.end(), [kind](const TKept& kept) {
    return kept.lanes[static_cast<unsigned>(kind)].state == TLookupState::Running;
  });
}

void TDiscStore::Finish(const TLookupTicket& ticket) {
  TLockHold hold(lanes_lock_);
  TLane* lane = LaneOf(ticket);
  // Does nothing after a delivery, so a result already Found is not turned into NotFound.
  if (lane && lane->state == TLookupState::Running) lane->state = TLookupState::NotFound;
}

void TDiscStore::SetKeepLocalRecords(bool value) {
  TLockHold hold(lanes_lock_);
  keep_local_records_ = value;
}

bool TDiscStore::KeepLocalRecords() const {
  TLockHold hold(lanes_lock_);
  return keep_local_records_;
}

bool TDiscStore::DeliverTicket(const TLookupTicket& ticket, const TLookupResult& result,
                               const TWhileCurrent& while_current) {
  TLockHold hold(lanes_lock_);
  TLane* lane = LaneOf(ticket);
  // Delivery works once per ticket, as the state leaves Running just below; a second call, or one
  // after a cancel, returns false and runs neither callback.
  if (!lane || lane->state != TLookupState::Running) return false;
  lane->state = result ? TLookupState::Found : TLookupState::NotFound;
  if (result) {
    TLockHold records_hold(records_lock_);
    // The lane's address tells which disc it belongs to. It stays valid because lanes_lock_ is
    // held throughout and the set cannot change without it.
    for (TKept& kept : kept_)
      if (&kept.lanes[static_cast<unsigned>(ticket.Kind)] == lane) ChangeLocked(kept, result);
  }
  // Runs with lanes_lock_ still held but records_lock_ released: a cancel or a new lookup from
  // another thread waits until it is done, so what it stores belongs to a current lookup.
  if (while_current) while_current(keep_local_records_);
  return true;
}
