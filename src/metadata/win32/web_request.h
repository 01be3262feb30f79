// One HTTP GET of a network source (MusicBrainz, the Cover Art Archive) on
// the lookup thread. WinHTTP is used in its asynchronous form, so that every
// wait is a short slice that looks at the cancellation and the time-outs; a
// request that is cancelled or times out is closed here at once. What
// WinHTTP may still write for a request (its context, the buffer a read
// fills) is never freed on a timer: it lives until WinHTTP says the handle is
// closing, or, for a request closed with a call still under way, whose
// callback is then removed so that nothing calls into the module, for the
// process (WinHTTP itself stays loaded for a receive it cannot interrupt).
// The host's thread never uses this.
//
// Across all requests of the module at most one a second goes out
// (TakeRequestTurn), the spacing MusicBrainz asks of its clients.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <cstddef>
#include <functional>
#include <string>

#include "metadata/musicbrainz/musicbrainz_request.h"

using TCancelled = std::function<bool()>;

// Sleeps up to ms in short slices; false when cancelled meanwhile.
bool PatientSleep(DWORD ms, const TCancelled& cancelled);
// Waits for the module's turn to send, and takes it. False when cancelled.
bool TakeRequestTurn(const TCancelled& cancelled);
// Keeps WinHTTP loaded for the process (see above); once, before the first request.
void KeepWinHttpLoaded();
// Waits until WinHTTP has closed every request of the module that kept its
// callback, and no callback runs, so that none can come into the module once
// it is unloaded; the lookup thread calls it last. False when some were not
// closed within WinHTTP's own time-outs: the module then stays loaded for
// the process.
bool LetClosedRequestsFinish();

struct TWebRequestSetup {
  std::string UserAgent;
  bool UseProxy = false;     // through ProxyAddress instead of the system's proxy
  std::string ProxyAddress;  // "host[:port]"
  // WinHTTP follows redirects itself, up to a few and never from https down
  // to http; else a redirect is the answer, for the caller to follow.
  bool FollowRedirects = false;
};

struct TRequestEvents;

// The session, connection and request of one attempt, closed in reverse.
class TWebRequest {
 public:
  TWebRequest();
  ~TWebRequest();
  TWebRequest(const TWebRequest&) = delete;
  TWebRequest& operator=(const TWebRequest&) = delete;

  bool Open(const TWebRequestSetup& setup, const TServiceAddress& address, const std::string& target);
  // Sends the request and waits for the answer's head; its status, or 0.
  DWORD Exchange(const TCancelled& cancelled, bool& was_cancelled);
  // The Location header of a redirect; empty when there is none.
  std::string Location();
  // The whole body, at most max_bytes and as long as its Content-Length says
  // when it gives one; false otherwise.
  bool ReadBody(std::string& body, size_t max_bytes, const TCancelled& cancelled, bool& was_cancelled);

 private:
  bool Await(DWORD expected, DWORD timeout_ms, const TCancelled& cancelled, bool& was_cancelled);

  TRequestEvents* events_;
  bool callback_set_ = false;
  bool pending_ = false;  // an asynchronous call has not completed
  HINTERNET session_ = nullptr;
  HINTERNET connection_ = nullptr;
  HINTERNET request_ = nullptr;
};
