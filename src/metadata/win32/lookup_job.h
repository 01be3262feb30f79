// One lookup as its thread and its network sources see it. The thread never
// touches the TCDDBInfo that started it: Lookup copies what the sources need
// into a job, and the result goes back through the gate. The job, its socket
// and its buffers belong to the thread alone.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "metadata/disc_names.h"
#include "metadata/release_candidates.h"
#include "metadata/win32/cddb_info.h"
#include "metadata/win32/lookup_gate.h"

struct TLookupJob {
  std::shared_ptr<TLookupGate> Gate;
  uint32_t Generation = 0;  // the gate's generation when the lookup started
  std::vector<TNetworkSource> Sources;  // tried in this order until one finds names

  // Copies of the settings and of the disc, taken on the host's thread.
  uint8_t Protocol = 0;
  std::string CDDBAddress;
  bool UseProxy = false;
  std::string ProxyAddress;
  std::string MusicBrainzAddress;
  std::string ContactEmail;  // the user's address, empty when not set
  std::string ClientName;
  std::string ClientVersion;
  TDiscDescription Disc;
  uint32_t DiscID = 0;
  TLookupDoneHandler OnLookupDone = nullptr;
  // The cover, after the names: the front cover of CoverRelease, the release
  // the names came from (set by the source that found them) or the one the user chose.
  bool UseCoverArt = false;
  std::string CoverArtAddress;
  std::string CoverRelease;
  TCoverArrivedHandler OnCoverArrived = nullptr;
  TCDDBInfo* Sender = nullptr;  // handed to OnLookupDone only, never dereferenced here
  HMODULE Module = nullptr;     // the thread's reference on the module's code

  // The CDDB dialogue.
  SOCKET Socket = INVALID_SOCKET;
  std::string Pending;  // bytes received but not yet part of an accepted response
  std::string ResponseCode;
  std::string ResponseText;

  // The result: the names of the disc record read, when Found, and every
  // release that could name the disc (Names are the first's), when the
  // source found more than one.
  TDiscNames Names;
  TReleaseCandidates Candidates;
  bool Found = false;
  bool Delivered = false;  // the result has gone to the gate
};

// True once Clear, Destroy or a newer lookup has cancelled this one.
bool IsCancelled(const TLookupJob& job);
// The lookup's error message box, unless the lookup is cancelled: no owner,
// error icon, OK button; the thread waits until it is dismissed.
void ShowLookupError(const TLookupJob& job, const char* text);
// Hands the result of a lookup that reached its server to the host's side
// through the gate, unless the lookup is cancelled: the names when Found (and
// their cdplayer.ini record when the local database is on), then
// OnLookupDone. Once per lookup: a source calls it as soon as its record is
// complete, before it says goodbye to its server; the thread calls it after
// the sources otherwise.
void DeliverLookupResult(TLookupJob& job);

// The network sources.
// A CDDB server, native or over HTTP as job.Protocol says (cddb/win32/cddb_source.cpp).
TSourceOutcome CDDBServerLookup(TLookupJob& job);
// MusicBrainz, by the disc's MusicBrainz id (musicbrainz/win32/musicbrainz_source.cpp).
TSourceOutcome MusicBrainzSource(TLookupJob& job);
// The disc's cover from the Cover Art Archive (cover_art/win32/cover_source.cpp),
// once the names are delivered: the front cover of job.CoverRelease, from the
// folder when it is there, else fetched; stored unless the lookup was
// cancelled or the user chose the disc's cover, then OnCoverArrived.
void FetchDiscCover(TLookupJob& job);
