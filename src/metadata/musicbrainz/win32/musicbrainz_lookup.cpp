#include "metadata/musicbrainz/win32/musicbrainz_lookup.h"

#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <algorithm>

#include "common/lock.h"
#include "metadata/lookup_limits.h"
#include "metadata/musicbrainz/musicbrainz_reply.h"
#include "metadata/musicbrainz/musicbrainz_request.h"

namespace {

constexpr DWORD kSliceMs = 50;
constexpr DWORD kRetryAfterMs = 1000;
// Redirects are followed here rather than inside WinHTTP, so that each hop
// waits its turn like any request.
constexpr int kMaxRedirects = 5;

TLock pacer_lock;
TRequestPacer pacer;  // shared by every lookup of the module

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &narrow[0], size, nullptr, nullptr);
  return narrow;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
  return wide;
}

// Sleeps up to ms in slices; false when cancelled meanwhile.
bool PatientSleep(DWORD ms, const std::function<bool()>& cancelled) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    if (cancelled()) return false;
    Sleep(std::min<DWORD>(kSliceMs, ms - (GetTickCount() - start)));
  }
  return !cancelled();
}

// Waits for the module's turn to send, and takes it. False when cancelled.
bool TakeRequestTurn(const std::function<bool()>& cancelled) {
  for (;;) {
    if (cancelled()) return false;
    uint32_t wait = 0;
    {
      TLockHold hold(pacer_lock);
      DWORD now = GetTickCount();
      wait = pacer.WaitBefore(now);
      if (wait == 0) {
        pacer.Sent(now);
        return true;
      }
    }
    Sleep(std::min<DWORD>(wait, kSliceMs));
  }
}

// What the request's callback reports; lives until the handle has closed.
struct TRequestEvents {
  HANDLE Completed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  DWORD Status = 0;  // the completion that set Completed
  DWORD Bytes = 0;
  ~TRequestEvents() {
    if (Completed) CloseHandle(Completed);
  }
};

void CALLBACK OnRequestStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  auto* events = reinterpret_cast<TRequestEvents*>(context);
  if (!events) return;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      events->Bytes = 0;
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      events->Bytes = info ? *static_cast<DWORD*>(info) : 0;
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      events->Bytes = length;
      break;
    default:
      return;
  }
  events->Status = status;
  SetEvent(events->Completed);
}

enum class TWaitEnd { Done, Failed, TimedOut, Cancelled };

// Waits for the completion that an asynchronous call started; Failed when it
// reported an error or another completion than expected.
TWaitEnd AwaitCompletion(TRequestEvents& events, DWORD expected, DWORD timeout_ms,
                         const std::function<bool()>& cancelled) {
  DWORD start = GetTickCount();
  for (;;) {
    if (WaitForSingleObject(events.Completed, kSliceMs) == WAIT_OBJECT_0)
      return events.Status == expected ? TWaitEnd::Done : TWaitEnd::Failed;
    if (cancelled()) return TWaitEnd::Cancelled;
    if (GetTickCount() - start >= timeout_ms) return TWaitEnd::TimedOut;
  }
}

// WinHTTP may finish a receive it was waiting in long after its request was
// closed (a silent server keeps it until its time-out). It must still be
// loaded then, though this module may be gone: it is kept for the process.
void KeepWinHttpLoaded() {
  static const bool pinned = [] {
    HMODULE module = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, "winhttp.dll", &module) != 0;
  }();
  (void)pinned;
}

// The session, connection and request of one attempt, closed in reverse.
class TRequest {
 public:
  TRequest() : events_(new TRequestEvents) {}
  ~TRequest() {
    if (request_) {
      // No callback from here on: the completion of a receive the close could
      // not interrupt would otherwise call into this module, perhaps unloaded.
      WinHttpSetStatusCallback(request_, nullptr, WINHTTP_CALLBACK_FLAG_ALL_NOTIFICATIONS, 0);
      WinHttpCloseHandle(request_);
      if (pending_) Sleep(kSliceMs);  // lets a callback already under way return
    }
    delete events_;
    if (connection_) WinHttpCloseHandle(connection_);
    if (session_) WinHttpCloseHandle(session_);
  }
  TRequest(const TRequest&) = delete;
  TRequest& operator=(const TRequest&) = delete;

  bool Open(const TMusicBrainzQuery& query, const TServiceAddress& address, const std::string& target) {
    if (!events_->Completed) return false;
    std::wstring agent = Wide(MusicBrainzUserAgent(query.Version));
    if (query.UseProxy && !query.ProxyAddress.empty()) {
      session_ = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY, Wide(query.ProxyAddress).c_str(),
                             WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
    } else {
      session_ = OpenWithSystemProxy(agent);
    }
    if (!session_) return false;
    WinHttpSetTimeouts(session_, kConnectTimeoutMs, kConnectTimeoutMs, kReceiveTimeoutMs, kReceiveTimeoutMs);
    connection_ = WinHttpConnect(session_, Wide(address.Host).c_str(), address.Port, 0);
    if (!connection_) return false;
    std::wstring path = Wide(target);
    request_ = WinHttpOpenRequest(connection_, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                  WINHTTP_DEFAULT_ACCEPT_TYPES, address.Secure ? WINHTTP_FLAG_SECURE : 0);
    if (!request_) return false;
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(events_);
    DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
    if (!WinHttpSetOption(request_, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context) ||
        !WinHttpSetOption(request_, WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects, sizeof no_redirects))
      return false;
    return WinHttpSetStatusCallback(request_, OnRequestStatus,
                                    WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS, 0) != WINHTTP_INVALID_STATUS_CALLBACK;
  }

  // Sends the request and waits for the answer's head; its status, or 0.
  DWORD Exchange(const std::function<bool()>& cancelled, bool& was_cancelled) {
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(events_);
    if (!WinHttpSendRequest(request_, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, context) ||
        !Await(WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE, kConnectTimeoutMs + kReceiveTimeoutMs, cancelled,
               was_cancelled))
      return 0;
    if (!WinHttpReceiveResponse(request_, nullptr) ||
        !Await(WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE, kReceiveTimeoutMs, cancelled, was_cancelled))
      return 0;
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request_, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
      return 0;
    return status;
  }

  // The Location header of a redirect; empty when there is none.
  std::string Location() {
    DWORD size = 0;
    WinHttpQueryHeaders(request_, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &size, WINHTTP_NO_HEADER_INDEX);
    if (size == 0 || size > 8192) return std::string();
    std::wstring location(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request_, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, &location[0], &size,
                             WINHTTP_NO_HEADER_INDEX))
      return std::string();
    location.resize(size / sizeof(wchar_t));
    return Narrow(location);
  }

  // The whole body, at most kMaxReplyBytes and as long as its Content-Length
  // says when it gives one.
  bool ReadBody(std::string& body, const std::function<bool()>& cancelled, bool& was_cancelled) {
    body.clear();
    for (;;) {
      if (!WinHttpQueryDataAvailable(request_, nullptr) ||
          !Await(WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE, kReceiveTimeoutMs, cancelled, was_cancelled))
        return false;
      DWORD available = events_->Bytes;
      if (available == 0) break;
      if (ReplyTooLarge(body.size() + available)) return false;
      size_t at = body.size();
      body.resize(at + available);
      if (!WinHttpReadData(request_, &body[at], available, nullptr) ||
          !Await(WINHTTP_CALLBACK_STATUS_READ_COMPLETE, kReceiveTimeoutMs, cancelled, was_cancelled))
        return false;
      body.resize(at + std::min(available, events_->Bytes));
      if (events_->Bytes == 0) break;
    }
    DWORD length = 0;
    DWORD size = sizeof length;
    if (WinHttpQueryHeaders(request_, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &length, &size, WINHTTP_NO_HEADER_INDEX) &&
        body.size() != length)
      return false;  // the connection ended inside the body
    return true;
  }

 private:
  // The proxy of the user's Internet settings when one is set, else WinHTTP's own.
  static HINTERNET OpenWithSystemProxy(const std::wstring& agent) {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG settings{};
    HINTERNET session = nullptr;
    if (WinHttpGetIEProxyConfigForCurrentUser(&settings) && settings.lpszProxy && settings.lpszProxy[0])
      session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY, settings.lpszProxy,
                            settings.lpszProxyBypass ? settings.lpszProxyBypass : WINHTTP_NO_PROXY_BYPASS,
                            WINHTTP_FLAG_ASYNC);
    if (settings.lpszAutoConfigUrl) GlobalFree(settings.lpszAutoConfigUrl);
    if (settings.lpszProxy) GlobalFree(settings.lpszProxy);
    if (settings.lpszProxyBypass) GlobalFree(settings.lpszProxyBypass);
    if (session) return session;
    return WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                       WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  }

  bool Await(DWORD expected, DWORD timeout_ms, const std::function<bool()>& cancelled, bool& was_cancelled) {
    TWaitEnd end = AwaitCompletion(*events_, expected, timeout_ms, cancelled);
    if (end == TWaitEnd::Cancelled) was_cancelled = true;
    pending_ = end == TWaitEnd::Cancelled || end == TWaitEnd::TimedOut;
    return end == TWaitEnd::Done;
  }

  TRequestEvents* events_;
  bool pending_ = false;  // an asynchronous call has not completed
  HINTERNET session_ = nullptr;
  HINTERNET connection_ = nullptr;
  HINTERNET request_ = nullptr;
};

enum class TAttempt { Body, NotFound, RateLimited, Failed, Cancelled };

bool IsRedirect(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One request and the redirects it leads to.
TAttempt Attempt(const TMusicBrainzQuery& query, TServiceAddress address, const std::function<bool()>& cancelled,
                 std::string& body) {
  std::string target = MusicBrainzRequestPath(address, query.DiscId, query.Toc);
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    TRequest request;
    if (!request.Open(query, address, target)) return TAttempt::Failed;
    if (!TakeRequestTurn(cancelled)) return TAttempt::Cancelled;
    bool was_cancelled = false;
    DWORD status = request.Exchange(cancelled, was_cancelled);
    if (was_cancelled) return TAttempt::Cancelled;
    if (IsRedirect(status)) {
      TServiceAddress next;
      if (!RedirectTarget(address, request.Location(), next, target)) return TAttempt::Failed;
      address = next;
      continue;
    }
    if (status == 404) return TAttempt::NotFound;
    if (status == 503) return TAttempt::RateLimited;
    if (status != 200) return TAttempt::Failed;
    bool complete = request.ReadBody(body, cancelled, was_cancelled);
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
