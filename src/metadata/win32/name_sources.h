// The name sources reached over the network: each a function from a fixed
// query to what it found, run on a lookup thread (lookup_runner.h). A source
// keeps whatever state its protocol needs (sockets, buffers) to itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "metadata/disc_names.h"
#include "metadata/release_candidates.h"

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

// What a source found: the names of the disc and every release that could
// name it (Names are the first's), when it found more than one.
struct TNamesFound {
  TDiscNames Names;
  TReleaseCandidates Candidates;
};

// One lookup's question, copied on the caller's thread before the lookup
// thread starts; nothing in it changes while the sources run.
struct TNameQuery {
  TLookupServers Servers;
  std::string ClientName;     // blanks already "_", as the CDDB hello needs
  std::string ClientVersion;  // likewise
  TDiscDescription Disc;
  uint32_t DiscID = 0;  // the CDDB disc id
  // True once the lookup is cancelled; sources look between short waits.
  std::function<bool()> Cancelled;
  // What the source now asked has left of its kSourceDeadlineMs, in
  // milliseconds; once 0 it ends as a cancelled one does, and the next is asked.
  std::function<unsigned()> TimeLeft;
  // Hands found to the host's side at once, for a source that still has to
  // take leave of its server after its records are complete.
  std::function<void(const TNamesFound& found)> DeliverNow;
};

enum class TSourceOutcome {
  Unreached,  // no connection to its server
  NoRecord,   // its server was reached but named nothing
  Found,      // found holds the disc's names
};
using TNameSource = TSourceOutcome (*)(const TNameQuery& query, TNamesFound& found);

// The one list of network sources, in the order they are asked: MusicBrainz,
// then the CDDB server, each when the settings switch it on. A lookup the
// user asked for with both off asks MusicBrainz alone.
std::vector<TNameSource> NetworkNameSources(bool use_musicbrainz, bool use_cddb, bool asked_by_user = false);

// A CDDB server, native or over HTTP as the query's Protocol says (cddb/win32/cddb_source.cpp).
TSourceOutcome CDDBServerSource(const TNameQuery& query, TNamesFound& found);
// MusicBrainz, by the disc's MusicBrainz id (musicbrainz/win32/musicbrainz_source.cpp).
TSourceOutcome MusicBrainzSource(const TNameQuery& query, TNamesFound& found);

// The lookup's error message box, unless the lookup is cancelled: no owner,
// error icon, OK button; the calling thread waits until it is dismissed.
void ShowLookupError(const TNameQuery& query, const char* text);
