/*
 * Runs disc name lookups on top of a shared store of immutable records. Lookup checks the record,
 * then LookupWith claims the disc under lock_ by setting its DiscID, reads the local record and
 * the disc's text with no lock held, and falls back to a network thread when neither gives names.
 * Other callers of that disc wait on read_at_once_ until the claimant is finished. The user's own
 * actions (a requested lookup, a chosen release, typed names) work on the same records, and the
 * last two cancel a running names lookup before they change anything. Where both are needed, lock_
 * comes before the store's locks.
 */
#include "metadata/win32/disc_metadata.h"

#include <algorithm>
#include <utility>

#include "common/shared_state_stamp.h"
#include "metadata/cddb/disc_id.h"
#include "metadata/cdplayer_ini/win32/local_db.h"
#include "metadata/win32/lookup_runner.h"

namespace {

std::string WithUnderscores(std::string text) {
  std::replace(text.begin(), text.end(), ' ', '_');
  return text;
}

// For names that did not come from a list of releases: an old list would no longer match them, so
// it goes. ChooseCandidate and ReplaceNamesFromUser set Names directly instead and keep the list.
void SetNames(TDiscRecord& record, const TDiscNames& names) {
  record.Names = names;
  record.Names.Valid = true;
  record.Candidates.clear();
  record.ChosenCandidate = 0;
}

}  // namespace

TDiscMetadata::TDiscMetadata(const std::string& client_name, const std::string& client_version)
    : client_name_(WithUnderscores(client_name)), client_version_(WithUnderscores(client_version)) {}

TDiscMetadata::~TDiscMetadata() { store_->Clear(); }

// The copy lets callers go on to slow work without lock_, and its fields belong together even if a
// setter runs meanwhile.
TDiscMetadata::TSettings TDiscMetadata::SettingsNow() const {
  TLockHold hold(lock_);
  return settings_;
}

// Setting a switch to the value it already has returns early, so it neither raises the stamp nor
// clears the store.
void TDiscMetadata::SetSwitch(bool TSettings::*field, bool value) {
  TLockHold hold(lock_);
  if (settings_.*field == value) return;
  settings_.*field = value;
  // A disc not looked up while every source was off is looked up now.
  RaiseSharedStateStamp();
  store_->SetKeepLocalRecords(settings_.use_local_cddb);
  const TSettings& s = settings_;
  // use_cover_art is left out, since a cover names no disc: with it alone on, the store is still
  // cleared.
  if (!(s.use_cddb || s.use_local_cddb || s.use_cd_text || s.use_musicbrainz)) store_->Clear();
}

void TDiscMetadata::SetUseCDDB(bool value) { SetSwitch(&TSettings::use_cddb, value); }
void TDiscMetadata::SetUseLocalCDDB(bool value) { SetSwitch(&TSettings::use_local_cddb, value); }
void TDiscMetadata::SetUseCDText(bool value) { SetSwitch(&TSettings::use_cd_text, value); }
void TDiscMetadata::SetUseMusicBrainz(bool value) { SetSwitch(&TSettings::use_musicbrainz, value); }

// Needs neither the stamp nor the store. A lookup copies the settings when it starts, so one
// already running keeps the old value.
void TDiscMetadata::SetUseCoverArt(bool value) {
  TLockHold hold(lock_);
  settings_.use_cover_art = value;
}

void TDiscMetadata::SetOnCoverArrived(TCoverArrivedHandler handler) {
  TLockHold hold(lock_);
  settings_.on_cover_arrived = handler;
}

void TDiscMetadata::SetServers(const TLookupServers& servers) {
  TLockHold hold(lock_);
  settings_.servers = servers;
}

void TDiscMetadata::SetOnLookupDone(TLookupDoneHandler handler) {
  TLockHold hold(lock_);
  settings_.on_lookup_done = handler;
}

// The switches alone, without copying the addresses: every title asks.
bool TDiscMetadata::IsEnabled() const {
  TLockHold hold(lock_);
  const TSettings& s = settings_;
  return s.use_cddb || s.use_local_cddb || s.use_cd_text || s.use_musicbrainz;
}

bool TDiscMetadata::Switch(bool TSettings::*field) const {
  TLockHold hold(lock_);
  return settings_.*field;
}

bool TDiscMetadata::UseCDDB() const { return Switch(&TSettings::use_cddb); }
bool TDiscMetadata::UseLocalCDDB() const { return Switch(&TSettings::use_local_cddb); }
bool TDiscMetadata::UseCDText() const { return Switch(&TSettings::use_cd_text); }
bool TDiscMetadata::UseMusicBrainz() const { return Switch(&TSettings::use_musicbrainz); }
bool TDiscMetadata::UseCoverArt() const { return Switch(&TSettings::use_cover_art); }
TLookupServers TDiscMetadata::Servers() const { return SettingsNow().servers; }
TLookupDoneHandler TDiscMetadata::OnLookupDone() const { return SettingsNow().on_lookup_done; }
TCoverArrivedHandler TDiscMetadata::OnCoverArrived() const { return SettingsNow().on_cover_arrived; }

void TDiscMetadata::Clear() { store_->Clear(); }

bool TDiscMetadata::Describes(const TDiscDescription& disc) const { return store_->Describes(disc); }

void TDiscMetadata::Describe(const TDiscDescription& disc) { store_->Describe(disc); }

// Call with lock_ held; the list changes under it.
bool TDiscMetadata::ReadingAtOnce(const TDiscDescription& disc) const {
  return std::find(read_at_once_discs_.begin(), read_at_once_discs_.end(), disc) != read_at_once_discs_.end();
}

void TDiscMetadata::WaitForNamesReadAtOnce(const TDiscDescription& disc) {
  // The usual case costs no lock. Skipping it is sound because LookupWith raises the count before
  // it sets the disc id: a caller that has seen the id also sees the count, until the read ends.
  if (readers_at_once_ == 0) return;
  TLockHold hold(lock_);
  while (ReadingAtOnce(disc)) read_at_once_.Wait(lock_);
}

std::shared_ptr<const TDiscRecord> TDiscMetadata::RecordWithNamesReadAtOnce(const TDiscDescription& disc) {
  // The wait must come first: a record fetched before it is a snapshot that would never show the
  // names.
  WaitForNamesReadAtOnce(disc);
  return store_->Record(disc);
}

void TDiscMetadata::EndReadAtOnce(const TDiscDescription& disc) {
  TLockHold hold(lock_);
  auto reading = std::find(read_at_once_discs_.begin(), read_at_once_discs_.end(), disc);
  // Erases a single entry, not all equal ones: after a Clear in mid-read the same disc can be
  // claimed again, and its second reader must still hold callers back.
  if (reading != read_at_once_discs_.end()) read_at_once_discs_.erase(reading);
  --readers_at_once_;
  // Wakes the waiters of all discs, which is why they test their own disc again in a loop.
  read_at_once_.WakeAll();
}

TDriveOutcome TDiscMetadata::Lookup(const TDiscDescription& disc, const TDiscAccess& access) {
  // Once looked up, at once.
  if (store_->Record(disc)->DiscID != 0) {
    // A set id means the lookup was claimed, not that its names are in yet.
    WaitForNamesReadAtOnce(disc);
    return TDriveOutcome{};
  }
  TSettings s = SettingsNow();
  // Two callers may both get this far for a new disc; the check under lock_ in LookupWith lets one
  // of them through.
  return LookupWith(disc, NetworkNameSources(s.use_musicbrainz, s.use_cddb), TDiscNames(), access);
}

TDriveOutcome TDiscMetadata::LookupWith(const TDiscDescription& disc, const std::vector<TNameSource>& network_sources,
                                        const TDiscNames& names_given, const TDiscAccess& access) {
  TDriveOutcome outcome;
  TSettings s;
  {
    // Claims the lookup of disc, once per description: a second caller
    // finds the disc id set and does nothing.
    TLockHold hold(lock_);
    // This one copy serves the reads below, so a switch changed meanwhile does not affect them
    // halfway.
    s = settings_;
    if (!(s.use_cddb || s.use_local_cddb || s.use_cd_text || s.use_musicbrainz)) return outcome;
    store_->Describe(disc);
    if (store_->Record(disc)->DiscID != 0) {
      while (ReadingAtOnce(disc)) read_at_once_.Wait(lock_);
      return outcome;
    }
    const uint32_t disc_id = CalcDiscID(disc);
    // Counted before the disc id shows, so that whoever sees the id waits.
    read_at_once_discs_.push_back(disc);
    ++readers_at_once_;
    // Fails when the record is gone again, as Clear does not take lock_ and can run after
    // Describe. The claim is then undone; the last entry is still this caller's, because lock_ has
    // been held since the push.
    if (!store_->Change(disc, [disc_id](TDiscRecord& r) { r.DiscID = disc_id; })) {
      read_at_once_discs_.pop_back();
      --readers_at_once_;
      read_at_once_.WakeAll();
      return outcome;
    }
  }
  // However the read below ends, the callers waiting for it go on.
  struct TEndRead {
    TDiscMetadata& metadata;
    const TDiscDescription& disc;
    // Runs at each return below, after the names have been put in the record, so a woken caller
    // finds them there. It takes lock_ itself, which the block above has released by then.
    ~TEndRead() { metadata.EndReadAtOnce(disc); }
  } end_read{*this, disc};
  TDiscNames names_on_disc = names_given;
  // The files and the drive are read outside every lock.
  TDiscNames names;
  // A failed read may leave something in names; the reset keeps that out of the checks below.
  if (s.use_local_cddb && !ReadLocalRecord(disc, names)) names = TDiscNames();
  // The drive is asked only if the local record gave no valid names. What it returns replaces
  // names handed in by the caller.
  if (!names.Valid && s.use_cd_text && access.Ops) names_on_disc = ReadCdTextNames(access, outcome);
  if (!names.Valid && names_on_disc.Valid) {
    names = names_on_disc;
    // Names from the disc are stored like a server's.
    if (s.use_local_cddb) WriteLocalRecord(disc, names);
  }
  if (names.Valid) {
    store_->Change(disc, [&names](TDiscRecord& r) { SetNames(r, names); });
    return outcome;
  }
  // Reached with no names. The waiting callers are let go once the thread is started, so they
  // answer without names rather than wait for the network.
  if (!network_sources.empty()) StartNetworkLookup(disc, CalcDiscID(disc), network_sources);
  return outcome;
}

TLookupTicket TDiscMetadata::StartNetworkLookup(const TDiscDescription& disc, uint32_t disc_id,
                                                const std::vector<TNameSource>& sources) {
  TSettings s = SettingsNow();
  // The ticket ties the result to this disc's record. A cancelled one is returned as it is, and
  // its state then tells the caller that nothing runs.
  TLookupTicket ticket = store_->BeginLookup(TLookupKind::Names, disc);
  if (ticket.IsCancelled()) return ticket;  // another disc was described meanwhile
  TNameLookup lookup;
  lookup.Query = QueryFor(disc, disc_id, s);
  lookup.Sources = sources;
  lookup.OnLookupDone = s.on_lookup_done;
  lookup.Sender = this;
  lookup.UseCoverArt = s.use_cover_art;
  lookup.OnCoverArrived = s.on_cover_arrived;
  StartNameLookup(ticket, std::move(lookup));
  return ticket;
}

// Needs no lock: it reads its arguments and the client texts, which are const.
TNameQuery TDiscMetadata::QueryFor(const TDiscDescription& disc, uint32_t disc_id, const TSettings& s) const {
  TNameQuery query;
  query.Servers = s.servers;
  query.ClientName = client_name_;
  query.ClientVersion = client_version_;
  query.Disc = disc;
  query.DiscID = disc_id;
  return query;
}

// Does not check for an id already set, so a disc that was looked up before, or even named, is
// asked about again.
void TDiscMetadata::LookUpOnRequest(const TDiscDescription& disc) {
  Describe(disc);
  TSettings s = SettingsNow();
  const uint32_t disc_id = CalcDiscID(disc);
  // With its id set, neither cdplayer.ini nor the disc is read for it.
  store_->Change(disc, [disc_id](TDiscRecord& r) { r.DiscID = disc_id; });
  TLookupTicket ticket = StartNetworkLookup(disc, disc_id, NetworkNameSources(s.use_musicbrainz, s.use_cddb, true));
  TLockHold hold(lock_);
  // The lookup may have ended before its ticket is kept here; nothing is lost, as RequestedLookup
  // asks the store for the ticket's state.
  requested_ = ticket;
  has_request_ = true;
}

TDiscMetadata::TRequested TDiscMetadata::RequestedLookup() const {
  TLookupTicket ticket;
  {
    TLockHold hold(lock_);
    if (!has_request_) return TRequested::None;
    ticket = requested_;
  }
  switch (store_->StateOf(ticket)) {
    case TLookupState::Running:
      return TRequested::Running;
    case TLookupState::Found:
      return TRequested::Named;
    case TLookupState::NotFound:
      return TRequested::NotFound;
    case TLookupState::None:
      break;
  }
  return TRequested::None;
}

void TDiscMetadata::CancelRequestedLookup() {
  // A result it has already delivered (and stored) is kept in the record.
  TLookupTicket ticket;
  {
    TLockHold hold(lock_);
    if (!has_request_) return;
    ticket = requested_;
  }
  // Cancels by ticket, not by kind and disc, so a later lookup of the same disc is left alone.
  store_->CancelLookup(ticket);
}

bool TDiscMetadata::ChooseCandidate(const TDiscDescription& disc, size_t index) {
  TSettings s = SettingsNow();
  std::shared_ptr<const TDiscRecord> record = store_->Record(disc);
  // An unknown disc yields an empty record, which the comparison with disc catches. With 3
  // candidates, index 0 to 2 passes and 3 is refused.
  if (!s.use_local_cddb || record->Disc != disc || index >= record->Candidates.size()) return false;
  // The user's choice wins over whatever a running lookup would bring.
  store_->CancelLookup(TLookupKind::Names, disc);
  // The record is a snapshot, so index stays valid here whatever other threads do to the store.
  TDiscNames names = record->Candidates[index].Names;
  names.Valid = true;
  store_->Change(disc, [&names, index](TDiscRecord& r) {
    r.Names = names;
    r.ChosenCandidate = index;
  });
  // The record has changed already, so if this write fails the chosen names still show although
  // the answer is false.
  bool stored = WriteLocalRecord(disc, names);
  // Called without lock_, so the handler may use this object's operations.
  if (s.on_lookup_done) s.on_lookup_done(this);
  // The chosen release's cover replaces the other's, on a thread of its own.
  const std::string release = record->Candidates[index].ReleaseId;
  if (s.use_cover_art && !release.empty()) {
    TLookupTicket cover = store_->BeginLookup(TLookupKind::Cover, disc);
    TNameQuery query = QueryFor(disc, record->DiscID, s);
    TCoverArrivedHandler on_arrived = s.on_cover_arrived;
    // Captures copies, since the thread can outlast this call.
    RunLookup(cover, [query, release, on_arrived](const TLookupTicket& ticket) {
      FetchDiscCover(ticket, query, release, on_arrived);
    });
  }
  return stored;
}

bool TDiscMetadata::ReplaceNamesFromUser(const TDiscDescription& disc, unsigned track, const TUserNames& typed) {
  // Tracks are numbered from the disc's first track, which may be 2 or later.
  const unsigned last_track = disc.FirstTrack + disc.TrackCount - 1u;
  // With FirstTrack 3 and TrackCount 5, last_track is 7 and tracks 3 to 7 pass.
  if (!UseLocalCDDB() || track < disc.FirstTrack || track > last_track || track > kMaxDiscEntries) return false;
  TDiscNames names;
  const bool described_now = Describes(disc);
  if (described_now) {
    // What the lookup delivered is in the record; the rest of it ends, as the user's names win.
    store_->CancelLookup(TLookupKind::Names, disc);
    // Read after the cancel, so a result delivered just before it is included and the user's
    // change is made on top of it.
    names = store_->Record(disc)->Names;
  } else {
    // The store dropped the disc's record meanwhile: what is known for it is its record in the file.
    ReadLocalRecord(disc, names);
  }
  // Changes the names for one track within the whole set, because the record is written back
  // whole.
  ApplyUserNames(typed, track, names);
  bool stored = WriteLocalRecord(disc, names);
  // Replaces Names alone; the candidates stay, so the user can still choose among them.
  if (described_now) store_->Change(disc, [&names](TDiscRecord& r) { r.Names = names; });
  return stored;
}
