/*
 * Fetches one release's front cover and reduces every way it can end to a TCoverOutcome. The
 * address and id are checked first, then the request is opened, waits its turn, is exchanged and
 * has its body read. One give_up callback runs through the waiting steps and ends them on a
 * timeout or a cancel. The image is handed over only after the last check, so it is empty for any
 * outcome but Fetched.
 */
#include "metadata/cover_art/win32/cover_fetch.h"

#include "common/version.h"
#include "metadata/cover_art/cover_art_request.h"
#include "metadata/cover_art/cover_image.h"
#include "metadata/musicbrainz/musicbrainz_request.h"
#include "metadata/win32/web_request.h"

TCoverOutcome FetchFrontCover(const TCoverQuery& query, const std::function<bool()>& cancelled, std::string& image) {
  image.clear();
  TServiceAddress address;
  if (!SplitServiceAddress(query.Address, address)) return TCoverOutcome::Failed;
  const std::string target = FrontCoverRequestPath(address, query.ReleaseId);
  if (target.empty()) return TCoverOutcome::Failed;
  KeepWinHttpLoaded();
  const DWORD start = GetTickCount();
  bool too_slow = false;
  auto give_up = [&] {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is
    // 0x200, or 512 ms. Once set, too_slow stays set, so the returns below can tell a timeout
    // (Failed) from a cancel.
    too_slow = too_slow || GetTickCount() - start >= kMaxCoverFetchMs;
    return too_slow || cancelled();
  };
  TWebRequest request;
  TWebRequestSetup setup;
  // The archive needs no contact: the request carries nothing about the user.
  setup.UserAgent = MusicBrainzUserAgent(query.Version, kProjectAddress, "");
  setup.UseProxy = query.UseProxy;
  setup.ProxyAddress = query.ProxyAddress;
  setup.FollowRedirects = true;
  // Opened before the wait, so a request that cannot be opened takes no turn.
  if (!request.Open(setup, address, target)) return TCoverOutcome::Failed;
  if (!TakeRequestTurn(give_up)) return too_slow ? TCoverOutcome::Failed : TCoverOutcome::Cancelled;
  bool stopped = false;
  DWORD status = request.Exchange(give_up, stopped);
  if (stopped) return too_slow ? TCoverOutcome::Failed : TCoverOutcome::Cancelled;
  // Kept apart from other errors because FetchDiscCover records NoCover and then stops asking for
  // the disc; Failed leaves the record as it was.
  if (status == 404) return TCoverOutcome::NoCover;
  if (status != 200) return TCoverOutcome::Failed;
  std::string body;
  bool complete = request.ReadBody(body, kMaxCoverBytes, give_up, stopped);
  if (stopped) return too_slow ? TCoverOutcome::Failed : TCoverOutcome::Cancelled;
  // A body cut short can still begin with a valid signature, so completeness is tested as well as
  // the type.
  if (!complete || CoverTypeOf(body) == TCoverType::None) return TCoverOutcome::Failed;
  image = std::move(body);
  return TCoverOutcome::Fetched;
}
