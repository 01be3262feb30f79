/*
 * Asks the service for one disc and turns the answer into release candidates. An attempt sends a
 * request, follows its redirects and reduces the status to a TAttempt; the lookup repeats it once
 * after a 503, then parses the body or maps the attempt to an outcome. The cancellation callback
 * is handed to every wait, exchange and body read, and a cancelled step ends the lookup at once.
 */
#include "metadata/musicbrainz/win32/musicbrainz_lookup.h"

#include "common/version.h"
#include "metadata/lookup_limits.h"
#include "metadata/musicbrainz/musicbrainz_reply.h"
#include "metadata/musicbrainz/musicbrainz_request.h"
#include "metadata/win32/web_request.h"

namespace {

constexpr DWORD kRetryAfterMs = 1000;
// Redirects are followed here rather than inside WinHTTP, so that each hop
// waits its turn like any request.
constexpr int kMaxRedirects = 5;

enum class TAttempt { Body, NotFound, RateLimited, Failed, Cancelled };

bool IsRedirect(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One request and the redirects it leads to.
TAttempt Attempt(const TMusicBrainzQuery& query, TServiceAddress address, const std::function<bool()>& cancelled,
                 std::string& body) {
  // address is this function's own copy, so a retry starts again from the configured server and
  // not from where a redirect led.
  std::string target = MusicBrainzRequestPath(address, query.DiscId, query.Toc);
  // Hops 0 to 5 make at most six requests: five redirects are followed, and a sixth ends as
  // Failed.
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    TWebRequest request;
    TWebRequestSetup setup;
    setup.UserAgent = MusicBrainzUserAgent(query.Version, kProjectAddress, query.ContactEmail);
    setup.UseProxy = query.UseProxy;
    setup.ProxyAddress = query.ProxyAddress;
    // Opened before the turn is taken, so a request that cannot be opened uses up no turn.
    if (!request.Open(setup, address, target)) return TAttempt::Failed;
    if (!TakeRequestTurn(cancelled)) return TAttempt::Cancelled;
    bool was_cancelled = false;
    DWORD status = request.Exchange(cancelled, was_cancelled);
    if (was_cancelled) return TAttempt::Cancelled;
    if (IsRedirect(status)) {
      TServiceAddress next;
      if (!RedirectTarget(address, request.Location(), next, target)) return TAttempt::Failed;
      // The next Location is resolved against the server that sent it, and a step down from https
      // is checked anew at each hop.
      address = next;
      continue;
    }
    if (status == 404) return TAttempt::NotFound;
    if (status == 503) return TAttempt::RateLimited;
    if (status != 200) return TAttempt::Failed;
    bool complete = request.ReadBody(body, kMaxReplyBytes, cancelled, was_cancelled);
    if (was_cancelled) return TAttempt::Cancelled;
    return complete ? TAttempt::Body : TAttempt::Failed;
  }
  return TAttempt::Failed;
}

}  // namespace

TMusicBrainzOutcome LookupMusicBrainz(const TMusicBrainzQuery& query, const std::function<bool()>& cancelled,
                                      TReleaseCandidates& candidates) {
  TServiceAddress address;
  if (query.DiscId.empty() || !SplitServiceAddress(query.Address, address)) return TMusicBrainzOutcome::Failed;
  KeepWinHttpLoaded();
  std::string body;
  TAttempt attempt = Attempt(query, address, cancelled, body);
  // Only this result is retried; a second 503 falls to the default case below and becomes Failed.
  if (attempt == TAttempt::RateLimited) {
    if (!PatientSleep(kRetryAfterMs, cancelled)) return TMusicBrainzOutcome::Cancelled;
    attempt = Attempt(query, address, cancelled, body);
  }
  switch (attempt) {
    case TAttempt::Body: {
      TMusicBrainzDisc disc;
      disc.Id = query.DiscId;
      disc.Toc = query.Toc;
      disc.FirstTrack = query.FirstTrack;
      disc.TrackCount = query.TrackCount;
      TReleaseCandidates found;
      if (!CandidatesFromMusicBrainzAnswer(body, disc, found)) return TMusicBrainzOutcome::Failed;
      if (found.empty()) return TMusicBrainzOutcome::NotFound;  // nothing in it fits the disc
      // The caller's list is replaced only here, so every other outcome leaves it as it was.
      candidates = std::move(found);
      return TMusicBrainzOutcome::Named;
    }
    case TAttempt::NotFound:
      return TMusicBrainzOutcome::NotFound;
    case TAttempt::Cancelled:
      return TMusicBrainzOutcome::Cancelled;
    default:
      return TMusicBrainzOutcome::Failed;
  }
}
