// What the module knows about discs and how it finds it: the lookup settings,
// the client identity for the CDDB hello, the store of the discs asked about
// last (disc_store.h: a record per disc of its names, release candidates and
// whatever else lookups bring) and the lookups that fill it. The title provider, the extended file
// info and the Info Box reach it only through the operations below.
//
// Names come from these sources, tried in this order until one names the disc:
//   1. cdplayer.ini, read at once by Lookup (when UseLocalCDDB is on);
//   2. names read from the disc itself (its CD-Text, when UseCDText is on),
//      read at once by Lookup through the drive's table, or handed in;
//   3. the network sources (name_sources.h), one after the other on a lookup
//      thread: MusicBrainz, then the CDDB server.
// Names from 2 and 3 are stored in cdplayer.ini when the local database is on.
// A network source that finds more than one release that could be the disc
// hands them all over (Candidates); the user may choose another. And the user
// may ask for a lookup at any time (LookUpOnRequest), even with every source off.
//
// Threads. Every operation may run on any thread at the same time as any
// other. The settings are under the object's lock, taken before the store's
// own locks and never held across a file, device or network request; what is
// known about the disc is the store's immutable record, which a reader keeps
// as long as it likes. A lookup thread never touches the object: it works on
// a query of its own and hands its result to the store through the gate, so
// once Clear or the destructor has returned nothing from a cancelled lookup
// takes effect. Nothing here waits for the network.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/lock.h"
#include "metadata/cd_text/win32/cd_text_names.h"
#include "metadata/disc_store.h"
#include "metadata/win32/name_lookup.h"
#include "metadata/win32/name_sources.h"

class TDiscMetadata {
 public:
  // Blanks in both texts become "_", as the CDDB hello needs them.
  TDiscMetadata(const std::string& client_name, const std::string& client_version);
  // Cancels a running lookup without waiting for it.
  virtual ~TDiscMetadata();
  TDiscMetadata(const TDiscMetadata&) = delete;
  TDiscMetadata& operator=(const TDiscMetadata&) = delete;

  // Settings. Each switch clears the store when every source ends up off.
  void SetUseCDDB(bool value);
  void SetUseLocalCDDB(bool value);
  // Names read from the disc itself (its CD-Text): a source of its own,
  // independent of the other two.
  void SetUseCDText(bool value);
  void SetUseMusicBrainz(bool value);
  // The front cover of the release MusicBrainz named the disc from (or the
  // user chose), fetched after the names; not a source of names.
  void SetUseCoverArt(bool value);
  void SetServers(const TLookupServers& servers);
  void SetOnLookupDone(TLookupDoneHandler handler);
  void SetOnCoverArrived(TCoverArrivedHandler handler);
  bool IsEnabled() const;

  // Cancels every lookup and forgets every disc; the settings and the client
  // identity stay.
  void Clear();
  // Whether the store keeps a record of disc (serial and TOC alike: discs
  // without a serial differ only in their TOC).
  bool Describes(const TDiscDescription& disc) const;
  // A record for disc, unless the store keeps one already; the records of
  // other discs and their lookups stay (up to kKeptRecords).
  void Describe(const TDiscDescription& disc);
  // Finds names for disc, described first when it is not, once per
  // description: the sources on the caller's thread at once, else the
  // network sources the settings switch on, on a lookup thread. The disc's
  // CD-Text is read through access only when it is needed, and not at all
  // while UseCDText is off. Returns without waiting for the network; the
  // answer says how the request that read the disc's CD-Text went (Done when
  // none was made).
  TDriveOutcome Lookup(const TDiscDescription& disc, const TDiscAccess& access = TDiscAccess());
  // Lookup with these network sources in place of the settings' ones; names
  // the caller read from the disc itself may come along in place of access,
  // taken when cdplayer.ini has no record.
  TDriveOutcome LookupWith(const TDiscDescription& disc, const std::vector<TNameSource>& network_sources,
                           const TDiscNames& names_on_disc = TDiscNames(), const TDiscAccess& access = TDiscAccess());

  // A lookup the user asked for (the Info Box's Look up), whatever the
  // settings say about lookups: disc is described first when the store
  // keeps no record of it, and the enabled network sources are asked for it at
  // once, or MusicBrainz alone when none is enabled, the only time it is
  // asked without its setting. Neither cdplayer.ini nor the disc is read: the
  // user wants what the network knows. What it finds is taken like any
  // lookup's. Returns at once; RequestedLookup tells how it goes.
  void LookUpOnRequest(const TDiscDescription& disc);
  enum class TRequested { None, Running, Named, NotFound };
  // None once the request was cancelled (by Clear, a new disc or another lookup).
  TRequested RequestedLookup() const;
  // Ends the requested lookup while it runs (the box that asked has closed):
  // it sends nothing more, and only a result it has already delivered is kept.
  void CancelRequestedLookup();

  // The user's choice among the Candidates of disc's record: its names replace the disc's whole and are stored as the
  // user's own names are, a running lookup ends, and OnLookupDone tells the
  // host that the titles changed; the chosen release's cover replaces the
  // other's, fetched on a thread of its own. False, storing nothing, without the local
  // database, for another disc, or for an index out of range; false too when
  // a file could not be written.
  bool ChooseCandidate(const TDiscDescription& disc, size_t index);
  // The user's names for track of disc, the disc the caller showed them for.
  // Its other tracks keep the names known for it (a delivered result
  // included); a lookup still running is cancelled, since the user's names
  // win. If the store keeps no record of disc by now, only its records in
  // the files change. False, storing nothing, without the local database (names typed
  // by the user are kept only there) or when disc has no such track; false
  // too when a record could not be written.
  bool ReplaceNamesFromUser(const TDiscDescription& disc, unsigned track, const TUserNames& typed);

  // What is known about disc: a snapshot, never null (an empty record, with
  // no tracks, while the store keeps none of it).
  std::shared_ptr<const TDiscRecord> Record(const TDiscDescription& disc) const { return store_->Record(disc); }
  // The same, once the names a caller is reading at once (cdplayer.ini, the
  // disc's CD-Text) for the disc just described are in: a second caller of a
  // new disc answers with them rather than without.
  std::shared_ptr<const TDiscRecord> RecordWithNamesReadAtOnce(const TDiscDescription& disc);
  // The store itself, for lookups of other kinds (lookup_runner.h).
  const std::shared_ptr<TDiscStore>& Store() const { return store_; }

  // Read access; copies, as the settings may change meanwhile.
  bool UseCDDB() const;
  bool UseLocalCDDB() const;
  bool UseCDText() const;
  bool UseMusicBrainz() const;
  bool UseCoverArt() const;
  TLookupServers Servers() const;
  std::string ClientName() const { return client_name_; }
  std::string ClientVersion() const { return client_version_; }
  TLookupDoneHandler OnLookupDone() const;
  TCoverArrivedHandler OnCoverArrived() const;
  bool HasLookupThread() const { return store_->AnyRunning(TLookupKind::Names); }

 private:
  struct TSettings {
    bool use_cddb = false;
    bool use_local_cddb = false;
    bool use_cd_text = false;
    bool use_musicbrainz = false;
    bool use_cover_art = false;
    TLookupServers servers;
    TLookupDoneHandler on_lookup_done = nullptr;
    TCoverArrivedHandler on_cover_arrived = nullptr;
  };
  TSettings SettingsNow() const;
  // Under lock_: a caller is reading names of disc at once.
  bool ReadingAtOnce(const TDiscDescription& disc) const;
  void WaitForNamesReadAtOnce(const TDiscDescription& disc);
  void EndReadAtOnce(const TDiscDescription& disc);
  void SetSwitch(bool TSettings::*field, bool value);
  bool Switch(bool TSettings::*field) const;
  // Starts the network lookup for disc with what it needs copied.
  TLookupTicket StartNetworkLookup(const TDiscDescription& disc, uint32_t disc_id,
                                   const std::vector<TNameSource>& sources);
  // The query every lookup of disc starts from.
  TNameQuery QueryFor(const TDiscDescription& disc, uint32_t disc_id, const TSettings& s) const;

  const std::string client_name_;  // never changed after construction
  const std::string client_version_;
  const std::shared_ptr<TDiscStore> store_ = TDiscStore::Make();

  mutable TLock lock_;  // before the store's locks
  TSettings settings_;
  // The discs whose cdplayer.ini record and CD-Text callers are reading at
  // once (no lock held meanwhile), one entry per reader; the other callers
  // of such a disc wait for its names rather than answer without. Changed
  // under lock_, with their count, which the warm path reads without it.
  std::vector<TDiscDescription> read_at_once_discs_;
  std::atomic<unsigned> readers_at_once_{0};
  TCondition read_at_once_;  // woken under lock_ when such a read has ended
  // The user's request: its ticket, while it is the running or last lookup.
  TLookupTicket requested_;
  bool has_request_ = false;
};
