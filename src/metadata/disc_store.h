// The store of what is known about the disc described now, and the one gate
// through which every lookup hands back what it found, whatever its kind.
// Portable; every operation may run on any thread at the same time as any
// other.
//
// The record (disc_record.h) is an immutable snapshot: a reader takes it with
// Record() and reads it without a lock; every change makes a new record and
// swaps it in. Each kind of lookup has its lane with a generation: starting a
// lookup of a kind, cancelling it, describing another disc and Clear raise
// it, and a ticket of an older generation is refused at the gate. So once
// Describe, Clear or CancelLookup has returned, nothing from a cancelled
// lookup takes effect: no change to the record and no while_current action.
//
// Locks, taken in this order only: the lanes' lock (generations, and a
// delivery's while_current action: a file write, a posted message), then the
// record's lock (the snapshot pointer alone, held for a swap). No lock is
// held across a device request or a network wait: lookups run outside them
// and come back only to deliver.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "common/lock.h"
#include "metadata/disc_record.h"

// The kinds of result a lookup may deliver; each has a lane of its own, so
// that a lookup of one kind never cancels one of another.
enum class TLookupKind : unsigned {
  Names,  // names and release candidates
  Cover,  // the front cover of the release the names came from, kept in files (cover_store.h)
  Count,
};
constexpr unsigned kLookupKinds = static_cast<unsigned>(TLookupKind::Count);

// What a lookup found, of any kind: a change to the record of the disc it
// was started for.
using TLookupResult = std::function<void(TDiscRecord& record)>;
// What must happen only for a current result, not overtaken by a cancel:
// storing it, telling the host. Told whether names may go to the local
// database (SetKeepLocalRecords); it must not wait long, nor call the store.
using TWhileCurrent = std::function<void(bool keep_local_records)>;

enum class TLookupState {
  None,      // no lookup of the kind since the disc was described, or it was cancelled
  Running,
  Found,     // it delivered a result
  NotFound,  // it ended without one
};

class TDiscStore;

// One lookup's claim on the store, handed to whatever runs it. Copyable; it
// keeps the store alive, so a lookup may outlive the object that started it.
struct TLookupTicket {
  std::shared_ptr<TDiscStore> Store;
  TLookupKind Kind = TLookupKind::Names;
  uint32_t Generation = 0;

  // True once the lookup was cancelled (or never was current).
  bool IsCancelled() const;
  // The gate. If the lookup is still current: applies result (when given) to
  // the record, marks the lane Found (NotFound without a result), runs
  // while_current under the lanes' lock and answers true. Once per lookup:
  // later deliveries and a cancelled lookup's get false and do nothing.
  bool Deliver(const TLookupResult& result, const TWhileCurrent& while_current = nullptr) const;
};

class TDiscStore : public std::enable_shared_from_this<TDiscStore> {
 public:
  // Made shared, since tickets keep it alive.
  static std::shared_ptr<TDiscStore> Make();

  // The record now; never null (an empty one when no disc is described).
  std::shared_ptr<const TDiscRecord> Record() const;
  // Whether disc is the one described now (serial and TOC alike).
  bool Describes(const TDiscDescription& disc) const;
  // A fresh record for disc in place of the old one, every lookup cancelled.
  // False, changing nothing, when disc is already the one described.
  bool Describe(const TDiscDescription& disc);
  // An empty record; every lookup cancelled.
  void Clear();
  // Applies change to the record when it still describes disc; false otherwise.
  bool Change(const TDiscDescription& disc, const TLookupResult& change);

  // Starts a lookup of kind for disc, cancelling the earlier one of the kind.
  // The ticket is cancelled from the start when disc is not the one described.
  TLookupTicket BeginLookup(TLookupKind kind, const TDiscDescription& disc);
  void CancelLookup(TLookupKind kind);
  TLookupState StateOf(TLookupKind kind) const;
  // The state of the lookup that ticket started: None once it is not current.
  TLookupState StateOf(const TLookupTicket& ticket) const;
  // The lookup of ticket ended: NotFound unless it delivered; nothing once it
  // is not current.
  void Finish(const TLookupTicket& ticket);

  // Whether a delivered names result may be stored in the local database.
  // The lookup reads the live value under the lanes' lock, so switching the
  // local database off while a lookup runs stops that lookup's write.
  void SetKeepLocalRecords(bool value);
  bool KeepLocalRecords() const;

 private:
  friend struct TLookupTicket;
  TDiscStore() = default;
  struct TLane {
    uint32_t generation = 0;
    TLookupState state = TLookupState::None;
  };
  void CancelAllLocked();
  void Publish(std::shared_ptr<const TDiscRecord> record);
  bool DeliverTicket(const TLookupTicket& ticket, const TLookupResult& result, const TWhileCurrent& while_current);

  mutable TLock lanes_lock_;
  TLane lanes_[kLookupKinds];
  bool keep_local_records_ = false;

  mutable TLock record_lock_;
  std::shared_ptr<const TDiscRecord> record_ = std::make_shared<const TDiscRecord>();
};
