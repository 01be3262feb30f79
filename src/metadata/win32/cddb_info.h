// The one disc-information object: a copy of the lookup settings, the client
// identity for the CDDB hello, the disc currently described, the names found
// for it and the lookup that finds them. The title provider and the Info Box
// reach it only through the operations below; its fields are its own.
//
// Names come from these sources, tried in this order until one names the disc:
//   1. cdplayer.ini, read at once by Lookup (when UseLocalCDDB is on);
//   2. names read from the disc itself, handed in with the description;
//   3. the network sources, one after the other on a lookup thread:
//      MusicBrainz, then the CDDB server.
// Names from 2 and 3 are stored in cdplayer.ini when the local database is on.
// A network source that finds more than one release that could be the disc
// hands them all over (Candidates); the user may choose another. And the user
// may ask for a lookup at any time (LookUpOnRequest), even with every source off.
//
// Threads. Every operation here runs on the host's thread. A lookup thread
// never touches the object: it works on a job of its own (lookup_job.h) and
// hands its result over through the gate (lookup_gate.h); the result is moved
// into the object on the host's thread by AdoptLookupResult. So a reader sees
// either the names from before the lookup or the complete result, and once
// Clear or the destructor has returned nothing from a cancelled lookup takes
// effect. Nothing here waits for the network.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "metadata/disc_names.h"
#include "metadata/release_candidates.h"
#include "metadata/win32/lookup_gate.h"

class TCDDBInfo;
using TLookupDoneHandler = void (*)(TCDDBInfo* sender);
// A cover was stored for the disc a lookup ran for (on the lookup thread).
using TCoverArrivedHandler = void (*)(const TDiscDescription& disc);
// Reads the names the disc carries (its CD-Text) from the drive; asked only
// when cdplayer.ini has no record, so a disc named there costs no request.
using TDiscNamesReader = std::function<TDiscNames()>;

// A name source reached over the network, run on the lookup thread with the
// lookup's job (lookup_job.h), which it fills with names when it finds some.
struct TLookupJob;
enum class TSourceOutcome {
  Unreached,  // no connection to its server
  NoRecord,   // its server was reached but named nothing
  Found,      // job.Names and job.Found hold the disc's names
};
using TNetworkSource = TSourceOutcome (*)(TLookupJob& job);

// Where the network sources look, as the settings name it.
struct TLookupServers {
  uint8_t Protocol = 0;  // 0 native CDDB, 1 CDDB over HTTP
  std::string CDDBAddress;
  bool UseProxy = false;
  std::string ProxyAddress;
  std::string MusicBrainzAddress;  // "http(s)://host[:port][/path]"
  std::string CoverArtAddress;     // the same form
  std::string ContactEmail;        // the user's, for the CDDB hello and the User-Agent; may be empty
};

class TCDDBInfo {
 public:
  // Create: blanks in both texts become "_", as the CDDB hello needs them.
  TCDDBInfo(const std::string& client_name, const std::string& client_version);
  // Destroy: cancels a running lookup without waiting for it.
  virtual ~TCDDBInfo();
  TCDDBInfo(const TCDDBInfo&) = delete;
  TCDDBInfo& operator=(const TCDDBInfo&) = delete;

  // Settings. Each switch clears the object when every source ends up off.
  void SetUseCDDB(bool value);
  void SetUseLocalCDDB(bool value);
  // Names read from the disc itself (its CD-Text): a source of its own,
  // independent of the other two.
  void SetUseCDText(bool value);
  void SetUseMusicBrainz(bool value);
  // The front cover of the release MusicBrainz named the disc from (or the
  // user chose), fetched after the names; not a source of names.
  void SetUseCoverArt(bool value) { use_cover_art_ = value; }
  void SetServers(const TLookupServers& servers);
  void SetOnLookupDone(TLookupDoneHandler handler);
  void SetOnCoverArrived(TCoverArrivedHandler handler) { on_cover_arrived_ = handler; }
  bool IsEnabled() const;

  // Cancels the lookup and forgets the disc; the settings and the client
  // identity stay.
  void Clear();
  // Whether disc is the one described now (serial and TOC alike: discs
  // without a serial differ only in their TOC).
  bool Describes(const TDiscDescription& disc) const;
  // Forgets the old disc (as Clear does) and describes this one. Names the
  // drive read from the disc itself come with it (Valid set when there are
  // any); Lookup takes them when cdplayer.ini has no record.
  void Describe(const TDiscDescription& disc, const TDiscNames& names_on_disc = TDiscNames());
  // The same, with the names on the disc read only when Lookup needs them;
  // not at all while UseCDText is off.
  void Describe(const TDiscDescription& disc, TDiscNamesReader read_names_on_disc);
  // Finds names for the described disc, once per description: the
  // synchronous sources at once, else the network sources the settings switch
  // on, on a lookup thread. Returns at once.
  void Lookup();
  // Lookup with these network sources in place of the settings' ones.
  void LookupWith(const std::vector<TNetworkSource>& network_sources);
  // Takes over what a finished lookup found and releases its thread handle.
  // Readers of the names call this first; true when the names changed.
  bool AdoptLookupResult();

  // A lookup the user asked for (the Info Box's Look up), whatever the
  // settings say about lookups: disc is described first when the object
  // describes another, and the enabled network sources are asked for it at
  // once, or MusicBrainz alone when none is enabled, the only time it is
  // asked without its setting. Neither cdplayer.ini nor the disc is read: the
  // user wants what the network knows. What it finds is taken like any
  // lookup's. Returns at once; RequestedLookup tells how it goes.
  void LookUpOnRequest(const TDiscDescription& disc);
  enum class TRequested { None, Running, Named, NotFound };
  // Adopts a finished lookup's result first. None once the request was
  // cancelled (by Clear, a new disc or another lookup).
  TRequested RequestedLookup();
  // Ends the requested lookup while it runs (the box that asked has closed):
  // it sends nothing more, and only a result it has already delivered is taken.
  void CancelRequestedLookup();

  // The releases the last lookup found that could name the disc, best first
  // (empty when its names came from elsewhere), and which of them names it.
  const TReleaseCandidates& Candidates() const { return candidates_; }
  size_t ChosenCandidate() const { return chosen_candidate_; }
  // The user's choice among Candidates() for disc, the disc described now:
  // its names replace the disc's whole and are stored as the user's own
  // names are, a running lookup ends, and OnLookupDone tells the host that
  // the titles changed. False, storing nothing, without the local database,
  // for another disc, or for an index out of range; false too when a file
  // could not be written.
  bool ChooseCandidate(const TDiscDescription& disc, size_t index);

  // The names the title template may use for one track.
  TDiscNames NamesForTrack(unsigned track) const;
  // The user's names for track of disc, the disc the caller showed them for.
  // Its other tracks keep the names known for it: a result its lookup has
  // delivered is taken first, and a lookup still running is cancelled, since
  // the user's names win. If the object describes another disc by now, only
  // the disc's records change. False, storing nothing, without the local
  // database (names typed by the user are kept only there) or when disc has
  // no such track; false too when a record could not be written.
  bool ReplaceNamesFromUser(const TDiscDescription& disc, unsigned track, const TUserNames& typed);

  // Read access.
  bool UseCDDB() const { return use_cddb_; }
  bool UseLocalCDDB() const { return use_local_cddb_; }
  bool UseCDText() const { return use_cd_text_; }
  bool UseMusicBrainz() const { return use_musicbrainz_; }
  bool UseCoverArt() const { return use_cover_art_; }
  const TLookupServers& Servers() const { return servers_; }
  const std::string& ClientName() const { return client_name_; }
  const std::string& ClientVersion() const { return client_version_; }
  TLookupDoneHandler OnLookupDone() const { return on_lookup_done_; }
  const TDiscDescription& Disc() const { return disc_; }
  uint32_t DiscID() const { return disc_id_; }  // 0: no lookup since the last Clear
  const TDiscNames& Names() const { return names_; }
  bool HasLookupThread() const { return thread_ != nullptr; }

 private:
  // The one way a lookup ends early. With keep_result, a result it had
  // already delivered is adopted rather than dropped.
  void CancelLookup(bool keep_result);
  // Takes names (and the candidates they were chosen from) as the disc's.
  void TakeNames(TDiscNames names, TReleaseCandidates candidates);
  // Starts the lookup thread with copies of everything it needs; a null
  // handle when it cannot be started.
  void* StartLookupThread(const std::vector<TNetworkSource>& network_sources, const std::string& cover_release = "");
  // Names found by a synchronous source: kept, and stored like a server's.
  void AdoptNames(const TDiscNames& names);
  void SaveToLocalDB() const;

  bool use_cddb_ = false;
  bool use_local_cddb_ = false;
  bool use_cd_text_ = false;
  bool use_musicbrainz_ = false;
  bool use_cover_art_ = false;
  TLookupServers servers_;
  std::string client_name_;
  std::string client_version_;
  TLookupDoneHandler on_lookup_done_ = nullptr;
  TCoverArrivedHandler on_cover_arrived_ = nullptr;

  TDiscDescription disc_;
  TDiscNames names_on_disc_;
  TDiscNamesReader read_names_on_disc_;
  uint32_t disc_id_ = 0;
  TDiscNames names_;
  TReleaseCandidates candidates_;
  size_t chosen_candidate_ = 0;
  TRequested requested_ = TRequested::None;

  void* thread_ = nullptr;  // the lookup thread; null when there is none
  // Shared with the lookup thread, which keeps it alive after the object is gone.
  std::shared_ptr<TLookupGate> gate_ = std::make_shared<TLookupGate>();
};
