// One front-cover request to the Cover Art Archive, on the lookup thread:
// "<address>/release/<id>/front-500", whose answer is a redirect (307) to the
// host holding the image, which WinHTTP follows (never from https down to
// http); 404 means the release has no cover. The request waits its turn with
// every other request of the module (one a second), and the whole fetch ends
// after kMaxCoverFetchMs or kMaxCoverBytes, whichever comes first. The host's
// thread never calls this.
#pragma once

#include <functional>
#include <string>

// A fetch that has not finished by then gives up: no cover.
constexpr unsigned kMaxCoverFetchMs = 60000;

struct TCoverQuery {
  std::string Address;       // the CoverArtAddress setting
  bool UseProxy = false;     // through ProxyAddress instead of the system's proxy
  std::string ProxyAddress;  // "host[:port]"
  std::string ReleaseId;
  std::string Version;       // for the User-Agent
};

enum class TCoverOutcome {
  Fetched,    // image holds a JPEG or PNG of at most kMaxCoverBytes
  NoCover,    // 404: the archive has no front cover for the release
  Failed,     // anything else: no answer, an error status, too big, no image, too slow
  Cancelled,
};

TCoverOutcome FetchFrontCover(const TCoverQuery& query, const std::function<bool()>& cancelled, std::string& image);
