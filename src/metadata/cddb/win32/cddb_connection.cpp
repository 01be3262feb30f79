#include "metadata/cddb/win32/cddb_connection.h"

#include <cstring>

#include "metadata/cddb/cddb_client_texts.h"
#include "metadata/cddb/cddb_framing.h"

namespace {

// How often a wait looks at the cancellation.
constexpr long kSliceMicroseconds = 50 * 1000;

enum class TWait { Ready, TimedOut, Cancelled, Failed };

// Waits until the socket is readable (or writable), the lookup is cancelled
// or timeout_ms have passed. While waiting to write, an exception means the
// connect failed.
TWait WaitFor(TCddbSession& session, bool writable, unsigned timeout_ms) {
  DWORD start = GetTickCount();
  for (;;) {
    if (IsCancelled(session)) return TWait::Cancelled;
    fd_set ready_set;
    fd_set error_set;
    FD_ZERO(&ready_set);
    FD_ZERO(&error_set);
    FD_SET(session.Socket, &ready_set);
    if (writable) FD_SET(session.Socket, &error_set);
    timeval slice{0, kSliceMicroseconds};
    int ready = select(0, writable ? nullptr : &ready_set, writable ? &ready_set : nullptr,
                       &error_set, &slice);
    if (ready == SOCKET_ERROR) return TWait::Failed;
    if (ready > 0) return FD_ISSET(session.Socket, &error_set) ? TWait::Failed : TWait::Ready;
    if (GetTickCount() - start >= timeout_ms) return TWait::TimedOut;
  }
}

bool ResolveHost(const std::string& host, in_addr& address) {
  if (host.empty()) return false;  // an empty name would stand for this machine
  unsigned long dotted = inet_addr(host.c_str());
  if (dotted != INADDR_NONE) {
    address.s_addr = dotted;
    return true;
  }
  const hostent* entry = gethostbyname(host.c_str());
  if (!entry || entry->h_addrtype != AF_INET || entry->h_length != 4 || !entry->h_addr_list ||
      !entry->h_addr_list[0])
    return false;
  std::memcpy(&address, entry->h_addr_list[0], 4);
  return true;
}

// Connects the non-blocking socket; Cancelled when the lookup was cancelled
// meanwhile, Failed for a refusal or time-out.
TWait ConnectSocket(TCddbSession& session, const sockaddr_in& target) {
  u_long non_blocking = 1;
  if (ioctlsocket(session.Socket, FIONBIO, &non_blocking) == SOCKET_ERROR) return TWait::Failed;
  if (connect(session.Socket, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0)
    return TWait::Ready;
  if (WSAGetLastError() != WSAEWOULDBLOCK) return TWait::Failed;
  TWait wait = WaitFor(session, true, kConnectTimeoutMs);
  if (wait != TWait::Ready) return wait == TWait::Cancelled ? wait : TWait::Failed;
  int error = 0;
  int size = sizeof error;
  if (getsockopt(session.Socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 ||
      error != 0)
    return TWait::Failed;
  return TWait::Ready;
}

}  // namespace

bool ConnectToServer(TCddbSession& session) {
  const std::string& address = session.Query.Servers.UseProxy ? session.Query.Servers.ProxyAddress : session.Query.Servers.CDDBAddress;
  std::string host;
  uint16_t port = 0;
  if (!SplitServerAddress(address, DefaultServerPort(session.Query.Servers.Protocol), host, port)) {
    ShowLookupError(session.Query, "Illegal value in port field of host address.");
    return false;
  }
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  if (!ResolveHost(host, target.sin_addr)) {
    ShowLookupError(session.Query, "Unable to resolve host name.");
    return false;
  }
  TWait connected = ConnectSocket(session, target);
  if (connected == TWait::Ready) return true;
  if (connected != TWait::Cancelled) ShowLookupError(session.Query, "Connect to host failed.");
  return false;
}

bool ReplaceSocket(TCddbSession& session) {
  CloseSessionSocket(session);
  session.Pending.clear();
  session.Socket = socket(AF_INET, SOCK_STREAM, 0);
  return session.Socket != INVALID_SOCKET;
}

void CloseSessionSocket(TCddbSession& session) {
  if (session.Socket != INVALID_SOCKET) closesocket(session.Socket);
  session.Socket = INVALID_SOCKET;
}

void SendText(TCddbSession& session, std::string_view text) {
  while (!text.empty()) {
    if (WaitFor(session, true, kReceiveTimeoutMs) != TWait::Ready) return;
    int sent = send(session.Socket, text.data(), static_cast<int>(text.size()), 0);
    if (sent == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) continue;
      return;
    }
    text.remove_prefix(static_cast<size_t>(sent));
  }
}

void SendLine(TCddbSession& session, std::string_view text) {
  std::string line(text);
  line += "\r\n";
  SendText(session, line);
}

TReceive ReceiveMore(TCddbSession& session, std::string& into) {
  for (;;) {
    TWait wait = WaitFor(session, false, kReceiveTimeoutMs);
    if (wait == TWait::TimedOut) return TReceive::Closed;
    if (wait != TWait::Ready) return TReceive::Failed;
    char chunk[kReceiveChunk];
    int got = recv(session.Socket, chunk, sizeof chunk, 0);
    if (got > 0) {
      into.append(chunk, static_cast<size_t>(got));
      return TReceive::Data;
    }
    if (got == 0) return TReceive::Closed;
    if (WSAGetLastError() != WSAEWOULDBLOCK) return TReceive::Failed;
  }
}

std::string LocalHostNameForHello() {
  char name[256] = {};
  if (gethostname(name, sizeof name) != 0) return "unknown";
  name[sizeof name - 1] = '\0';
  if (name[0] == '\0') return "unknown";
  const hostent* entry = gethostbyname(name);
  if (entry && entry->h_name && entry->h_name[0] != '\0') return HelloHostName(entry->h_name);
  return HelloHostName(name);
}

void HelloNames(const TCddbSession& session, std::string& user, std::string& host) {
  if (ContactHelloNames(session.Query.Servers.ContactEmail, user, host)) return;
  user = UserNameForHello();
  host = LocalHostNameForHello();
}

std::string UserNameForHello() {
  char name[64] = {};
  DWORD size = sizeof name;
  if (!GetUserNameA(name, &size) || size <= 1) return "unknown";
  return HelloUserName(std::string(name, strnlen(name, sizeof name)));
}
