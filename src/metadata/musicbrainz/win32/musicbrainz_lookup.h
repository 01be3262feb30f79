// One MusicBrainz disc-id lookup, run on the lookup thread, over the
// module's one kind of web request (metadata/win32/web_request.h: short
// waits that see the cancellation, nothing of WinHTTP left calling in once
// it returns). The host's thread never calls this.
//
// Across all requests of the module at most one a second goes out; a 503
// (rate limited) answer is retried once, at least a second later.
// Failures are silent: the caller only learns that no names came.
#pragma once

#include <functional>
#include <string>

#include "metadata/release_candidates.h"

struct TMusicBrainzQuery {
  std::string Address;       // the MusicBrainzAddress setting
  bool UseProxy = false;     // through ProxyAddress instead of the system's proxy
  std::string ProxyAddress;  // "host[:port]"
  std::string DiscId;
  std::string Toc;           // the TOC text, so that an unknown id is searched by track lengths
  unsigned FirstTrack = 1;
  unsigned TrackCount = 0;   // audio tracks, as MusicBrainz counts them
  std::string Version;       // for the User-Agent
  std::string ContactEmail;  // the user's, for the User-Agent when the project has no address
};

enum class TMusicBrainzOutcome {
  Named,      // candidates hold the releases that name the disc, best first (UTF-8)
  NotFound,   // the service does not know the disc (404), or no release fits its TOC
  Failed,     // anything else: no answer, an error status, an unusable body
  Cancelled,
};

// cancelled is polled between short waits; once it answers true the lookup
// ends as soon as its request is closed.
TMusicBrainzOutcome LookupMusicBrainz(const TMusicBrainzQuery& query, const std::function<bool()>& cancelled,
                                      TReleaseCandidates& candidates);
