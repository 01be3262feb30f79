// The store of what is known about discs, one record per disc, and the one
// gate through which every lookup hands back what it found, whatever its
// kind. Portable; every operation may run on any thread at the same time as
// any other.
//
// It keeps the records of the kKeptRecords discs asked about last, so that
// two drives, or a disc taken out and put back, keep their names and what
// their lookups found. Describing one disc more drops the record asked about
// least recently (read, described or changed), and with it that disc's
// lookups.
//
// A record (disc_record.h) is an immutable snapshot: a reader takes it with
// Record() and reads it without a lock; every change makes a new record and
// swaps it in. Each kind of lookup has a lane per record with a generation:
// starting a lookup of the kind for the disc, cancelling it, dropping the
// record and Clear end the lookup that ran, and a ticket of an ended lookup
// is refused at the gate. So once Clear or CancelLookup has returned,
// nothing from the cancelled lookup takes effect: no change to a record and
// no while_current action.
//
// Locks, taken in this order only: the lanes' lock (generations, and a
// delivery's while_current action: a file write, a posted message), then the
// records' lock (the snapshot pointers and how recently each was asked,
// held for a swap or a look). Which discs are kept changes under both. No
// lock is held across a device request or a network wait: lookups run
// outside them and come back only to deliver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/lock.h"
#include "metadata/disc_record.h"

// Two drives and a few discs swapped in and out between them.
constexpr size_t kKeptRecords = 8;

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
  uint32_t Generation = 0;  // unique in its store; 0 for none

  // True once the lookup was cancelled (or never was current).
  bool IsCancelled() const;
  // The gate. If the lookup is still current: applies result (when given) to
  // the record of its disc, marks the lane Found (NotFound without a
  // result), runs while_current under the lanes' lock and answers true. Once
  // per lookup: later deliveries and a cancelled lookup's get false and do
  // nothing.
  bool Deliver(const TLookupResult& result, const TWhileCurrent& while_current = nullptr) const;
};

class TDiscStore : public std::enable_shared_from_this<TDiscStore> {
 public:
  // Made shared, since tickets keep it alive.
  static std::shared_ptr<TDiscStore> Make();

  // The record of disc (serial and TOC alike); never null: an empty one,
  // without tracks, when none is kept for it.
  std::shared_ptr<const TDiscRecord> Record(const TDiscDescription& disc) const;
  // Whether a record is kept for disc.
  bool Describes(const TDiscDescription& disc) const;
  // A fresh record for disc. False, changing nothing, when one is kept.
  bool Describe(const TDiscDescription& disc);
  // Every record dropped, every lookup cancelled.
  void Clear();
  // Applies change to the record of disc; false when none is kept.
  bool Change(const TDiscDescription& disc, const TLookupResult& change);

  // Starts a lookup of kind for disc, cancelling the disc's earlier one of
  // the kind. The ticket is cancelled from the start when no record is kept
  // for disc.
  TLookupTicket BeginLookup(TLookupKind kind, const TDiscDescription& disc);
  void CancelLookup(TLookupKind kind, const TDiscDescription& disc);
  // Ends the lookup of ticket while it runs as the current one of its disc.
  void CancelLookup(const TLookupTicket& ticket);
  TLookupState StateOf(TLookupKind kind, const TDiscDescription& disc) const;
  // The state of the lookup that ticket started: None once it is not current.
  TLookupState StateOf(const TLookupTicket& ticket) const;
  // Whether a lookup of kind runs for any disc kept.
  bool AnyRunning(TLookupKind kind) const;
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
  struct TKept {
    TDiscDescription disc;                      // under either lock; changed under both
    std::shared_ptr<const TDiscRecord> record;  // under records_lock_
    mutable uint64_t last_asked = 0;            // under records_lock_
    TLane lanes[kLookupKinds];                  // under lanes_lock_
  };
  // Under either lock: the record kept for disc, or null.
  TKept* Find(const TDiscDescription& disc);
  const TKept* Find(const TDiscDescription& disc) const;
  // Under lanes_lock_: the lane a ticket started, or null once it is not current.
  TLane* LaneOf(const TLookupTicket& ticket);
  const TLane* LaneOf(const TLookupTicket& ticket) const;
  // Under records_lock_: kept becomes the record asked about last.
  void Asked(const TKept& kept) const;
  // Under records_lock_: kept's record replaced by a copy with change applied.
  void ChangeLocked(TKept& kept, const TLookupResult& change);
  bool DeliverTicket(const TLookupTicket& ticket, const TLookupResult& result, const TWhileCurrent& while_current);

  mutable TLock lanes_lock_;
  uint32_t last_generation_ = 0;  // under lanes_lock_
  bool keep_local_records_ = false;

  mutable TLock records_lock_;
  mutable uint64_t asks_ = 0;  // under records_lock_
  std::vector<TKept> kept_;    // at most kKeptRecords
  const std::shared_ptr<const TDiscRecord> none_ = std::make_shared<const TDiscRecord>();
};
