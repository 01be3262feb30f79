/*
 * Fetches a file of the database over HTTP and, for a disc's record, turns the fetch and the parse
 * into one outcome. The status is handed back beside the result, which lets the lookup tell a
 * missing record from a failed request.
 */
#include "metadata/accuraterip/win32/accuraterip_lookup.h"

#include "metadata/lookup_limits.h"
#include "metadata/musicbrainz/musicbrainz_request.h"
#include "metadata/win32/web_request.h"

bool FetchAccurateRipFile(const TAccurateRipService& service, const std::string& file,
                          const std::function<bool()>& cancelled, std::string& body, unsigned& status) {
  body.clear();
  // Stays 0 when the address cannot be split or the request cannot be opened.
  status = 0;
  TServiceAddress address;
  if (!SplitServiceAddress(service.Address, address)) return false;
  KeepWinHttpLoaded();
  TWebRequestSetup setup;
  setup.UserAgent = "Vantrel/" + service.Version;
  setup.UseProxy = service.UseProxy;
  setup.ProxyAddress = service.ProxyAddress;
  setup.FollowRedirects = true;
  TWebRequest request;
  if (!request.Open(setup, address, address.BasePath + "/accuraterip/" + file)) return false;
  bool was_cancelled = false;
  status = request.Exchange(cancelled, was_cancelled);
  // The status stays 200 when the body then fails to arrive whole, so a caller must go by the
  // return value.
  return status == 200 && request.ReadBody(body, kMaxReplyBytes, cancelled, was_cancelled);
}

TAccurateRipOutcome LookupAccurateRip(const TAccurateRipQuery& query, const std::function<bool()>& cancelled,
                                      std::vector<TAccurateRipPressing>& pressings) {
  pressings.clear();
  if (query.Ids.AudioTracks == 0) return TAccurateRipOutcome::Failed;
  std::string body;
  unsigned status = 0;
  const bool whole = FetchAccurateRipFile(query, AccurateRipRecordPath(query.Ids), cancelled, body, status);
  // Asked before the status, since a cancelled fetch would otherwise pass for a failure. A whole
  // answer is dropped too if the caller has cancelled by now.
  if (cancelled()) return TAccurateRipOutcome::Cancelled;
  // A 404 also leaves whole false, so it has to be told apart before the test below.
  if (status == 404) return TAccurateRipOutcome::NotInDatabase;
  std::string error;
  if (!whole || !ParseDbarAnswer(reinterpret_cast<const uint8_t*>(body.data()), body.size(), query.Ids, pressings,
                                 error))
    return TAccurateRipOutcome::Failed;
  return TAccurateRipOutcome::Found;
}
