#include "metadata/disc_store.h"

#include <utility>

#include "common/shared_state_stamp.h"

bool TLookupTicket::IsCancelled() const { return !Store || Store->StateOf(*this) == TLookupState::None; }

bool TLookupTicket::Deliver(const TLookupResult& result, const TWhileCurrent& while_current) const {
  return Store && Store->DeliverTicket(*this, result, while_current);
}

std::shared_ptr<TDiscStore> TDiscStore::Make() { return std::shared_ptr<TDiscStore>(new TDiscStore()); }

std::shared_ptr<const TDiscRecord> TDiscStore::Record() const {
  TLockHold hold(record_lock_);
  return record_;
}

bool TDiscStore::Describes(const TDiscDescription& disc) const { return Record()->Disc == disc; }

void TDiscStore::Publish(std::shared_ptr<const TDiscRecord> record) {
  TLockHold hold(record_lock_);
  record_.swap(record);
  RaiseSharedStateStamp();
  // The old record goes when its last reader lets it go, outside this lock.
}

void TDiscStore::CancelAllLocked() {
  for (TLane& lane : lanes_) {
    ++lane.generation;
    lane.state = TLookupState::None;
  }
}

bool TDiscStore::Describe(const TDiscDescription& disc) {
  TLockHold hold(lanes_lock_);
  if (Describes(disc)) return false;
  CancelAllLocked();
  auto record = std::make_shared<TDiscRecord>();
  record->Disc = disc;
  Publish(std::move(record));
  return true;
}

void TDiscStore::Clear() {
  TLockHold hold(lanes_lock_);
  CancelAllLocked();
  Publish(std::make_shared<const TDiscRecord>());
}

bool TDiscStore::Change(const TDiscDescription& disc, const TLookupResult& change) {
  TLockHold hold(record_lock_);
  if (record_->Disc != disc) return false;
  auto changed = std::make_shared<TDiscRecord>(*record_);
  change(*changed);
  record_ = std::move(changed);
  RaiseSharedStateStamp();
  return true;
}

TLookupTicket TDiscStore::BeginLookup(TLookupKind kind, const TDiscDescription& disc) {
  TLockHold hold(lanes_lock_);
  TLane& lane = lanes_[static_cast<unsigned>(kind)];
  ++lane.generation;
  lane.state = Describes(disc) ? TLookupState::Running : TLookupState::None;
  TLookupTicket ticket{shared_from_this(), kind, lane.generation};
  if (lane.state == TLookupState::None) ++lane.generation;  // never current
  return ticket;
}

void TDiscStore::CancelLookup(TLookupKind kind) {
  TLockHold hold(lanes_lock_);
  TLane& lane = lanes_[static_cast<unsigned>(kind)];
  ++lane.generation;
  lane.state = TLookupState::None;
}

TLookupState TDiscStore::StateOf(TLookupKind kind) const {
  TLockHold hold(lanes_lock_);
  return lanes_[static_cast<unsigned>(kind)].state;
}

TLookupState TDiscStore::StateOf(const TLookupTicket& ticket) const {
  TLockHold hold(lanes_lock_);
  const TLane& lane = lanes_[static_cast<unsigned>(ticket.Kind)];
  return lane.generation == ticket.Generation ? lane.state : TLookupState::None;
}

void TDiscStore::Finish(const TLookupTicket& ticket) {
  TLockHold hold(lanes_lock_);
  TLane& lane = lanes_[static_cast<unsigned>(ticket.Kind)];
  if (lane.generation == ticket.Generation && lane.state == TLookupState::Running)
    lane.state = TLookupState::NotFound;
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
  TLane& lane = lanes_[static_cast<unsigned>(ticket.Kind)];
  if (lane.generation != ticket.Generation || lane.state != TLookupState::Running) return false;
  lane.state = result ? TLookupState::Found : TLookupState::NotFound;
  if (result) {
    TLockHold record_hold(record_lock_);
    auto changed = std::make_shared<TDiscRecord>(*record_);
    result(*changed);
    record_ = std::move(changed);
    RaiseSharedStateStamp();
  }
  if (while_current) while_current(keep_local_records_);
  return true;
}
