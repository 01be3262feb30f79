// The disc-information object and its lookup: the sources tried in order, the
// lookup thread's start and end, and the one cancellation. The thread keeps
// the module loaded with a reference of its own, which it drops as its very
// last act, so that a host unloading the plug-in right after Quit cannot pull
// the code from under it.
#include "metadata/win32/cddb_info.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "metadata/cddb/disc_id.h"
#include "metadata/cddb/win32/cddb_connection.h"
#include "metadata/cdplayer_ini/win32/local_db.h"
#include "metadata/win32/lookup_job.h"

namespace {

std::string WithUnderscores(std::string text) {
  std::replace(text.begin(), text.end(), ' ', '_');
  return text;
}

void RunLookup(TLookupJob& job) {
  bool reached_server = false;
  for (TNetworkSource source : job.Sources) {
    if (job.Delivered || IsCancelled(job)) break;
    TSourceOutcome outcome = source(job);
    if (outcome != TSourceOutcome::Unreached) reached_server = true;
    if (outcome == TSourceOutcome::Found) break;
  }
  if (reached_server) {
    DeliverLookupResult(job);
  } else if (!job.Delivered) {
    job.Delivered = true;
    job.Gate->Deliver(job.Generation, nullptr, nullptr);  // lets the host release the thread
  }
  // After the names, which must not wait for it.
  FetchDiscCover(job);
}

DWORD WINAPI LookupThread(void* argument) {
  auto* job = static_cast<TLookupJob*>(argument);
  HMODULE module = job->Module;
  try {
    RunLookup(*job);
  } catch (const std::exception&) {
    // Out of memory: the lookup ends without a result, and its socket goes too.
    CloseJobSocket(*job);
  }
  delete job;
  FreeLibraryAndExitThread(module, 0);
}

}  // namespace

void DeliverLookupResult(TLookupJob& job) {
  if (job.Delivered) return;
  job.Delivered = true;
  // Delivery moves the names into the gate, so the file gets a copy.
  TDiscNames stored;
  if (job.Found) stored = job.Names;
  auto store_and_notify = [&job, &stored](bool store_locally) {
    if (job.Found && store_locally) WriteLocalRecord(job.Disc, stored);
    if (job.OnLookupDone) job.OnLookupDone(job.Sender);
  };
  job.Gate->Deliver(job.Generation, job.Found ? &job.Names : nullptr, store_and_notify, &job.Candidates);
}

TCDDBInfo::TCDDBInfo(const std::string& client_name, const std::string& client_version)
    : client_name_(WithUnderscores(client_name)), client_version_(WithUnderscores(client_version)) {
  Clear();
}

TCDDBInfo::~TCDDBInfo() { Clear(); }

void TCDDBInfo::SetUseCDDB(bool value) {
  if (value == use_cddb_) return;
  use_cddb_ = value;
  if (!IsEnabled()) Clear();
}

void TCDDBInfo::SetUseLocalCDDB(bool value) {
  if (value == use_local_cddb_) return;
  use_local_cddb_ = value;
  gate_->SetStoreLocally(value);
  if (!IsEnabled()) Clear();
}

void TCDDBInfo::SetUseCDText(bool value) {
  if (value == use_cd_text_) return;
  use_cd_text_ = value;
  if (!IsEnabled()) Clear();
}

void TCDDBInfo::SetUseMusicBrainz(bool value) {
  if (value == use_musicbrainz_) return;
  use_musicbrainz_ = value;
  if (!IsEnabled()) Clear();
}

void TCDDBInfo::SetServers(const TLookupServers& servers) { servers_ = servers; }

void TCDDBInfo::SetOnLookupDone(TLookupDoneHandler handler) { on_lookup_done_ = handler; }

bool TCDDBInfo::IsEnabled() const { return use_cddb_ || use_local_cddb_ || use_cd_text_ || use_musicbrainz_; }

void TCDDBInfo::CancelLookup(bool keep_result) {
  TDiscNames delivered;
  TReleaseCandidates candidates;
  bool has_names = false;
  if (gate_->Cancel(keep_result ? &delivered : nullptr, &has_names, &candidates) && has_names)
    TakeNames(std::move(delivered), std::move(candidates));
  requested_ = TRequested::None;
  // The thread can deliver nothing from here on; its handle can be released
  // while it winds down on its own.
  if (thread_) CloseHandle(static_cast<HANDLE>(thread_));
  thread_ = nullptr;
}

void TCDDBInfo::Clear() {
  names_.Valid = false;
  CancelLookup(false);
  disc_ = TDiscDescription();
  names_on_disc_ = TDiscNames();
  read_names_on_disc_ = nullptr;
  disc_id_ = 0;
  names_ = TDiscNames();
  candidates_.clear();
  chosen_candidate_ = 0;
}

bool TCDDBInfo::Describes(const TDiscDescription& disc) const { return disc_ == disc; }

void TCDDBInfo::Describe(const TDiscDescription& disc, const TDiscNames& names_on_disc) {
  Clear();
  disc_ = disc;
  names_on_disc_ = names_on_disc;
}

void TCDDBInfo::Describe(const TDiscDescription& disc, TDiscNamesReader read_names_on_disc) {
  Clear();
  disc_ = disc;
  read_names_on_disc_ = std::move(read_names_on_disc);
}

void TCDDBInfo::Lookup() {
  std::vector<TNetworkSource> sources;
  if (use_musicbrainz_) sources.push_back(MusicBrainzSource);
  if (use_cddb_) sources.push_back(CDDBServerLookup);
  LookupWith(sources);
}

void TCDDBInfo::LookupWith(const std::vector<TNetworkSource>& network_sources) {
  if (!IsEnabled() || disc_id_ != 0) return;
  disc_id_ = CalcDiscID(disc_);
  if (use_local_cddb_) {
    TDiscNames names;
    if (ReadLocalRecord(disc_, names)) names_ = std::move(names);
  }
  if (!names_.Valid && use_cd_text_ && read_names_on_disc_) names_on_disc_ = read_names_on_disc_();
  read_names_on_disc_ = nullptr;
  if (!names_.Valid && names_on_disc_.Valid) AdoptNames(names_on_disc_);
  if (names_.Valid || network_sources.empty()) return;
  CancelLookup(false);
  thread_ = StartLookupThread(network_sources);
}

void* TCDDBInfo::StartLookupThread(const std::vector<TNetworkSource>& network_sources,
                                   const std::string& cover_release) {
  auto* job = new TLookupJob;
  job->Gate = gate_;
  job->Generation = gate_->Generation();
  job->Sources = network_sources;
  job->Protocol = servers_.Protocol;
  job->CDDBAddress = servers_.CDDBAddress;
  job->UseProxy = servers_.UseProxy;
  job->ProxyAddress = servers_.ProxyAddress;
  job->MusicBrainzAddress = servers_.MusicBrainzAddress;
  job->UseCoverArt = use_cover_art_;
  job->CoverArtAddress = servers_.CoverArtAddress;
  job->CoverRelease = cover_release;
  job->OnCoverArrived = on_cover_arrived_;
  job->ContactEmail = servers_.ContactEmail;
  job->ClientName = client_name_;
  job->ClientVersion = client_version_;
  job->Disc = disc_;
  job->DiscID = disc_id_;
  job->OnLookupDone = on_lookup_done_;
  job->Sender = this;
  gate_->SetStoreLocally(use_local_cddb_);
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&LookupThread),
                          &job->Module)) {
    delete job;
    return nullptr;
  }
  HMODULE module = job->Module;
  HANDLE thread = CreateThread(nullptr, 0, LookupThread, job, 0, nullptr);
  if (!thread) {
    delete job;
    FreeLibrary(module);
  }
  return thread;
}

bool TCDDBInfo::AdoptLookupResult() {
  TDiscNames names;
  TReleaseCandidates candidates;
  bool has_names = false;
  if (!gate_->TakeFinished(names, has_names, &candidates)) return false;
  if (thread_) CloseHandle(static_cast<HANDLE>(thread_));
  thread_ = nullptr;
  if (requested_ == TRequested::Running) requested_ = has_names ? TRequested::Named : TRequested::NotFound;
  if (!has_names) return false;
  TakeNames(std::move(names), std::move(candidates));
  return true;
}

void TCDDBInfo::TakeNames(TDiscNames names, TReleaseCandidates candidates) {
  names_ = std::move(names);
  candidates_ = std::move(candidates);
  chosen_candidate_ = 0;
}

void TCDDBInfo::LookUpOnRequest(const TDiscDescription& disc) {
  if (!Describes(disc)) Describe(disc);
  std::vector<TNetworkSource> sources;
  if (use_musicbrainz_) sources.push_back(MusicBrainzSource);
  if (use_cddb_) sources.push_back(CDDBServerLookup);
  if (sources.empty()) sources.push_back(MusicBrainzSource);
  CancelLookup(false);
  read_names_on_disc_ = nullptr;
  disc_id_ = CalcDiscID(disc_);
  thread_ = StartLookupThread(sources);
  requested_ = thread_ ? TRequested::Running : TRequested::NotFound;
}

TCDDBInfo::TRequested TCDDBInfo::RequestedLookup() {
  AdoptLookupResult();
  return requested_;
}

void TCDDBInfo::CancelRequestedLookup() {
  // A result it has already delivered (and stored) is kept.
  if (requested_ == TRequested::Running) CancelLookup(true);
}

bool TCDDBInfo::ChooseCandidate(const TDiscDescription& disc, size_t index) {
  if (!use_local_cddb_ || !Describes(disc) || index >= candidates_.size()) return false;
  // The user's choice wins over whatever a running lookup would bring.
  CancelLookup(false);
  names_ = candidates_[index].Names;
  names_.Valid = true;
  chosen_candidate_ = index;
  bool stored = WriteLocalRecord(disc_, names_);
  if (on_lookup_done_) on_lookup_done_(this);
  // The chosen release's cover replaces the other's, on a thread of its own.
  if (use_cover_art_ && !candidates_[index].ReleaseId.empty())
    thread_ = StartLookupThread({}, candidates_[index].ReleaseId);
  return stored;
}

void TCDDBInfo::AdoptNames(const TDiscNames& names) {
  names_ = names;
  names_.Valid = true;
  SaveToLocalDB();
}

void TCDDBInfo::SaveToLocalDB() const {
  if (!use_local_cddb_ || !names_.Valid) return;
  WriteLocalRecord(disc_, names_);
}

TDiscNames TCDDBInfo::NamesForTrack(unsigned track) const {
  TDiscNames names;
  names.Artist = names_.Artist;
  names.Album = names_.Album;
  if (track <= kMaxDiscEntries) {
    names.TrackTitles[track] = names_.TrackTitles[track];
    names.TrackArtists[track] = names_.TrackArtists[track];
  }
  names.Valid = names_.Valid;
  return names;
}

bool TCDDBInfo::ReplaceNamesFromUser(const TDiscDescription& disc, unsigned track, const TUserNames& typed) {
  // Tracks are numbered from the disc's first track, which may be 2 or later.
  const unsigned last_track = disc.FirstTrack + disc.TrackCount - 1u;
  if (!use_local_cddb_ || track < disc.FirstTrack || track > last_track || track > kMaxDiscEntries) return false;
  const bool described_now = Describes(disc);
  TDiscNames names;
  if (described_now) {
    // What the lookup delivered is kept; the rest of it ends, as the user's names win.
    CancelLookup(true);
    names = names_;
  } else {
    // Another disc was described meanwhile: what is known for this one is its record.
    ReadLocalRecord(disc, names);
  }
  ApplyUserNames(typed, track, names);
  bool stored = WriteLocalRecord(disc, names);
  if (described_now) names_ = std::move(names);
  return stored;
}
