#include "metadata/win32/web_request.h"

#include <algorithm>
#include <atomic>

#include "common/lock.h"
#include "common/win32/ansi_text.h"
#include "metadata/lookup_limits.h"

namespace {

constexpr DWORD kSliceMs = 50;
constexpr DWORD kMaxFollowedRedirects = 5;

TLock pacer_lock;
TRequestPacer pacer;  // shared by every request of the module

enum class TWaitEnd { Done, Failed, TimedOut, Cancelled };

// The proxy of the user's Internet settings when one is set, else WinHTTP's own.
HINTERNET OpenWithSystemProxy(const std::wstring& agent) {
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

}  // namespace

constexpr DWORD kReadChunk = 16 * 1024;

// What WinHTTP may still signal or write once the request is closed: the
// completion event, what the callback reports and the buffer a read fills.
// Never freed on a timer: the request and the callback each hold it, and the
// callback lets go when WinHTTP says the handle is closing; a request closed
// with a call under way gives it to WinHTTP for good (see ~TWebRequest).
struct TRequestEvents {
  HANDLE Completed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  DWORD Status = 0;  // the completion that set Completed
  DWORD Bytes = 0;
  char Chunk[kReadChunk];  // what a read fills; copied out once it has completed
  LONG Holders = 1;        // the request, and the callback once it is set
  ~TRequestEvents() {
    if (Completed) CloseHandle(Completed);
  }
};

namespace {

// Of every request of the module: those whose handle WinHTTP has not said is
// closing, and callbacks running now. While either is not 0 a callback may
// run the module's code, so it must stay loaded (LetClosedRequestsFinish).
std::atomic<long> g_requests_not_closed{0};
std::atomic<long> g_callbacks_running{0};

void LetGo(TRequestEvents* events) {
  if (InterlockedDecrement(&events->Holders) == 0) delete events;
}

void CALLBACK OnRequestStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  ++g_callbacks_running;
  auto* events = reinterpret_cast<TRequestEvents*>(context);
  switch (events ? status : 0) {
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      // The last call for this request: nothing of it is written from here on.
      LetGo(events);
      --g_requests_not_closed;
      break;
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      events->Bytes = 0;
      events->Status = status;
      SetEvent(events->Completed);
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      events->Bytes = info ? *static_cast<DWORD*>(info) : 0;
      events->Status = status;
      SetEvent(events->Completed);
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      events->Bytes = length;
      events->Status = status;
      SetEvent(events->Completed);
      break;
    default:
      break;
  }
  --g_callbacks_running;
}

// Waits for the completion that an asynchronous call started; Failed when it
// reported an error or another completion than expected.
TWaitEnd AwaitCompletion(TRequestEvents& events, DWORD expected, DWORD timeout_ms, const TCancelled& cancelled) {
  DWORD start = GetTickCount();
  for (;;) {
    if (WaitForSingleObject(events.Completed, kSliceMs) == WAIT_OBJECT_0)
      return events.Status == expected ? TWaitEnd::Done : TWaitEnd::Failed;
    if (cancelled()) return TWaitEnd::Cancelled;
    if (GetTickCount() - start >= timeout_ms) return TWaitEnd::TimedOut;
  }
}

}  // namespace

bool PatientSleep(DWORD ms, const TCancelled& cancelled) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    if (cancelled()) return false;
    Sleep(std::min<DWORD>(kSliceMs, ms - (GetTickCount() - start)));
  }
  return !cancelled();
}

bool TakeRequestTurn(const TCancelled& cancelled) {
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

TWebRequest::TWebRequest() : events_(new TRequestEvents) {}

TWebRequest::~TWebRequest() {
  if (request_ && pending_ && callback_set_) {
    // WinHTTP may finish a call it has under way long after the close (a
    // silent server keeps a receive until WinHTTP's own time-out, and Wine
    // keeps it longer still), and only then say the handle is closing.
    // Waiting for that would keep the module loaded after the host let it
    // go: the callback is taken off instead, so that nothing calls into the
    // module, and what that call may write into is WinHTTP's for good.
    WinHttpSetStatusCallback(request_, nullptr, WINHTTP_CALLBACK_FLAG_ALL_NOTIFICATIONS, 0);
    WinHttpCloseHandle(request_);
    --g_requests_not_closed;
  } else {
    // The callback hears the handle closing, and lets go of the events then.
    if (request_) WinHttpCloseHandle(request_);
    LetGo(events_);
  }
  if (connection_) WinHttpCloseHandle(connection_);
  if (session_) WinHttpCloseHandle(session_);
}

bool TWebRequest::Open(const TWebRequestSetup& setup, const TServiceAddress& address, const std::string& target) {
  if (!events_->Completed) return false;
  std::wstring agent = WideFromUtf8(setup.UserAgent);
  if (setup.UseProxy && !setup.ProxyAddress.empty()) {
    session_ = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY, WideFromUtf8(setup.ProxyAddress).c_str(),
                           WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  } else {
    session_ = OpenWithSystemProxy(agent);
  }
  if (!session_) return false;
  WinHttpSetTimeouts(session_, kConnectTimeoutMs, kConnectTimeoutMs, kReceiveTimeoutMs, kReceiveTimeoutMs);
  connection_ = WinHttpConnect(session_, WideFromUtf8(address.Host).c_str(), address.Port, 0);
  if (!connection_) return false;
  std::wstring path = WideFromUtf8(target);
  request_ = WinHttpOpenRequest(connection_, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                WINHTTP_DEFAULT_ACCEPT_TYPES, address.Secure ? WINHTTP_FLAG_SECURE : 0);
  if (!request_) return false;
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(events_);
  if (!WinHttpSetOption(request_, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context)) return false;
  if (setup.FollowRedirects) {
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    DWORD most = kMaxFollowedRedirects;
    if (!WinHttpSetOption(request_, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy)) return false;
    WinHttpSetOption(request_, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &most, sizeof most);
  } else {
    DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
    if (!WinHttpSetOption(request_, WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects, sizeof no_redirects))
      return false;
  }
  // Counted first: the callback may hear the handle closing at any time from here.
  InterlockedIncrement(&events_->Holders);
  ++g_requests_not_closed;
  callback_set_ = WinHttpSetStatusCallback(request_, OnRequestStatus,
                                           WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                                           0) != WINHTTP_INVALID_STATUS_CALLBACK;
  if (callback_set_) return true;
  --g_requests_not_closed;
  LetGo(events_);
  return false;
}

DWORD TWebRequest::Exchange(const TCancelled& cancelled, bool& was_cancelled) {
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

std::string TWebRequest::Location() {
  DWORD size = 0;
  WinHttpQueryHeaders(request_, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (size == 0 || size > 8192) return std::string();
  std::wstring location(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request_, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, &location[0], &size,
                           WINHTTP_NO_HEADER_INDEX))
    return std::string();
  location.resize(size / sizeof(wchar_t));
  return Utf8FromWide(location);
}

bool TWebRequest::ReadBody(std::string& body, size_t max_bytes, const TCancelled& cancelled, bool& was_cancelled) {
  body.clear();
  for (;;) {
    if (!WinHttpQueryDataAvailable(request_, nullptr) ||
        !Await(WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE, kReceiveTimeoutMs, cancelled, was_cancelled))
      return false;
    DWORD available = std::min(events_->Bytes, kReadChunk);
    if (available == 0) break;
    if (body.size() + available > max_bytes) return false;
    // Into the events' own buffer, which outlives a read left under way.
    if (!WinHttpReadData(request_, events_->Chunk, available, nullptr) ||
        !Await(WINHTTP_CALLBACK_STATUS_READ_COMPLETE, kReceiveTimeoutMs, cancelled, was_cancelled))
      return false;
    DWORD got = std::min(available, events_->Bytes);
    body.append(events_->Chunk, got);
    if (got == 0) break;
  }
  DWORD length = 0;
  DWORD size = sizeof length;
  if (WinHttpQueryHeaders(request_, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &length, &size, WINHTTP_NO_HEADER_INDEX) &&
      body.size() != length)
    return false;  // the connection ended inside the body
  return true;
}

bool TWebRequest::Await(DWORD expected, DWORD timeout_ms, const TCancelled& cancelled, bool& was_cancelled) {
  TWaitEnd end = AwaitCompletion(*events_, expected, timeout_ms, cancelled);
  if (end == TWaitEnd::Cancelled) was_cancelled = true;
  pending_ = end == TWaitEnd::Cancelled || end == TWaitEnd::TimedOut;
  return end == TWaitEnd::Done;
}

bool LetClosedRequestsFinish() {
  // WinHTTP's own time-outs end any call it still has under way by then.
  const DWORD limit = kConnectTimeoutMs + kReceiveTimeoutMs;
  for (DWORD start = GetTickCount(); g_requests_not_closed > 0 || g_callbacks_running > 0; Sleep(kSliceMs)) {
    if (GetTickCount() - start < limit) continue;
    // A callback may still come: the module's code stays for the process.
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCSTR>(&OnRequestStatus), &module);
    return false;
  }
  return true;
}
