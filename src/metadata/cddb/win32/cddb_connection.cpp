#include "metadata/cddb/win32/cddb_connection.h"

#include <algorithm>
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
  timeout_ms = std::min(timeout_ms, TimeLeft(session));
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

// One name resolution on a thread of its own: gethostbyname cannot be
// interrupted, so the lookup waits for it in slices and, cancelled or out of
// time, leaves it to finish alone. Whichever of the two lets go last frees it;
// the resolving thread keeps the module loaded with a reference of its own.
struct TResolution {
  std::string Name;
  HANDLE Done = nullptr;  // set once the fields below are filled
  bool Found = false;
  in_addr Address{};
  std::string OfficialName;
  LONG Holders = 2;
  HMODULE Module = nullptr;
};

void LetGo(TResolution* resolution) {
  if (InterlockedDecrement(&resolution->Holders) != 0) return;
  CloseHandle(resolution->Done);
  delete resolution;
}

DWORD WINAPI ResolveAlone(void* argument) {
  auto* resolution = static_cast<TResolution*>(argument);
  HMODULE module = resolution->Module;
  WSADATA sockets;
  bool started = WSAStartup(MAKEWORD(1, 1), &sockets) == 0;  // the source's own may end first
  const hostent* entry = gethostbyname(resolution->Name.c_str());
  if (entry && entry->h_addrtype == AF_INET && entry->h_length == 4 && entry->h_addr_list && entry->h_addr_list[0]) {
    std::memcpy(&resolution->Address, entry->h_addr_list[0], 4);
    resolution->Found = true;
    try {
      if (entry->h_name) resolution->OfficialName = entry->h_name;
    } catch (...) {
      // Out of memory: the address without its official name.
    }
  }
  if (started) WSACleanup();
  SetEvent(resolution->Done);
  LetGo(resolution);
  FreeLibraryAndExitThread(module, 0);
}

// Resolves name within the source's time; false when it does not resolve, or
// the lookup is cancelled or out of time first.
bool ResolveName(const TCddbSession& session, const std::string& name, in_addr& address,
                 std::string* official_name) {
  auto* resolution = new TResolution;
  resolution->Name = name;
  resolution->Done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = nullptr;
  if (resolution->Done &&
      GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&ResolveAlone),
                         &resolution->Module)) {
    thread = CreateThread(nullptr, 0, ResolveAlone, resolution, 0, nullptr);
    if (!thread) FreeLibrary(resolution->Module);
  }
  if (!thread) {
    if (resolution->Done) CloseHandle(resolution->Done);
    delete resolution;
    return false;
  }
  CloseHandle(thread);
  bool resolved = false;
  for (;;) {
    if (WaitForSingleObject(resolution->Done, kSliceMicroseconds / 1000) == WAIT_OBJECT_0) {
      resolved = resolution->Found;
      if (resolved) {
        address = resolution->Address;
        if (official_name) *official_name = resolution->OfficialName;
      }
      break;
    }
    if (IsCancelled(session) || TimeLeft(session) == 0) break;
  }
  LetGo(resolution);
  return resolved;
}

bool ResolveHost(const TCddbSession& session, const std::string& host, in_addr& address) {
  if (host.empty()) return false;  // an empty name would stand for this machine
  unsigned long dotted = inet_addr(host.c_str());
  if (dotted != INADDR_NONE) {
    address.s_addr = dotted;
    return true;
  }
  return ResolveName(session, host, address, nullptr);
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
  if (!ResolveHost(session, host, target.sin_addr)) {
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

std::string LocalHostNameForHello(const TCddbSession& session) {
  char name[256] = {};
  if (gethostname(name, sizeof name) != 0) return "unknown";
  name[sizeof name - 1] = '\0';
  if (name[0] == '\0') return "unknown";
  in_addr address{};
  std::string official;
  if (ResolveName(session, name, address, &official) && !official.empty()) return HelloHostName(official);
  return HelloHostName(name);
}

void HelloNames(const TCddbSession& session, std::string& user, std::string& host) {
  if (ContactHelloNames(session.Query.Servers.ContactEmail, user, host)) return;
  user = UserNameForHello();
  host = LocalHostNameForHello(session);
}

std::string UserNameForHello() {
  char name[64] = {};
  DWORD size = sizeof name;
  if (!GetUserNameA(name, &size) || size <= 1) return "unknown";
  return HelloUserName(std::string(name, strnlen(name, sizeof name)));
}
