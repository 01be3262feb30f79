#include "win32/cddb_test_server.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/win32/ansi_text.h"
#include "shared_data.h"

namespace {

constexpr DWORD kStartTimeoutMs = 10000;
constexpr DWORD kStopTimeoutMs = 3000;

// Wine shows the Linux root as drive Z:.
std::string WindowsPathOf(const std::string& linux_path) {
  std::string path = "Z:" + linux_path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

bool ReadWholeFile(const std::string& windows_path, std::string& content) {
  HANDLE file = CreateFileA(windows_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  content.clear();
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) content.append(chunk, got);
  CloseHandle(file);
  return true;
}

// "name=port" lines.
std::map<std::string, uint16_t> ParsePorts(const std::string& text) {
  std::map<std::string, uint16_t> ports;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    size_t equals = line.find('=');
    if (equals != std::string::npos)
      ports[line.substr(0, equals)] = static_cast<uint16_t>(std::atoi(line.c_str() + equals + 1));
    start = end + 1;
  }
  return ports;
}

SOCKET ConnectLoopback(uint16_t port) {
  if (!port) return INVALID_SOCKET;
  SOCKET sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (sock == INVALID_SOCKET) return sock;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    closesocket(sock);
    return INVALID_SOCKET;
  }
  return sock;
}

// A socket listening on a free loopback port, and that port.
SOCKET ListenOnLoopback(uint16_t& port) {
  SOCKET sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (sock == INVALID_SOCKET) return sock;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(sock, 1) != 0 ||
      getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    closesocket(sock);
    return INVALID_SOCKET;
  }
  port = ntohs(address.sin_port);
  return sock;
}

SOCKET AcceptWithin(SOCKET listener, DWORD timeout_ms) {
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(listener, &ready);
  timeval timeout{static_cast<long>(timeout_ms / 1000), static_cast<long>(timeout_ms % 1000) * 1000};
  if (select(0, &ready, nullptr, nullptr, &timeout) != 1) return INVALID_SOCKET;
  return accept(listener, nullptr, nullptr);
}

// Sends one control command and returns its answer line without the line end.
std::string Ask(SOCKET sock, const std::string& command) {
  std::string line = command + "\n", answer;
  if (send(sock, line.data(), static_cast<int>(line.size()), 0) != static_cast<int>(line.size()))
    return "";
  char chunk[512];
  int got;
  while (answer.find('\n') == std::string::npos && (got = recv(sock, chunk, sizeof chunk, 0)) > 0)
    answer.append(chunk, got);
  return answer.substr(0, answer.find('\n'));
}

}  // namespace

std::string StandInScript(const std::string& script) {
  // The build names the tree: __FILE__ is relative when a compiler cache rewrites paths.
  const std::string tree = VANTREL_SOURCE_DIR;
  if (tree.empty() || tree[0] != '/') return "";
  return tree + "/tests/" + script;
}

std::string UnixPathOf(const std::string& windows_path) {
  // Only Wine has the function; on Windows there is no Linux path and no Python to run.
  using UnixFileName = char*(__cdecl*)(const wchar_t*);
  const auto unix_file_name = reinterpret_cast<UnixFileName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!unix_file_name) return "";
  char* path = unix_file_name(WideFromUtf8(windows_path).c_str());
  if (!path) return "";
  std::string unix_path = path;
  HeapFree(GetProcessHeap(), 0, path);
  return unix_path;
}

StandInServer::StandInServer(std::string script, std::string arguments, std::string ready_port)
    : script_(std::move(script)), arguments_(std::move(arguments)), ready_port_(std::move(ready_port)) {}

CddbTestServer::CddbTestServer()
    : StandInServer(StandInScript("cddb_server/cddb_server.py"),
                    SharedDataDir().empty() || SharedDataDir()[0] != '/' ? ""
                                                                         : "--records " + SharedDataDir() + "/cddb/records",
                    "refused") {}

bool StandInServer::Start(const std::string& arguments) {
  Stop();
  if (script_.empty() || GetFileAttributesW(WideFromUtf8(WindowsPathOf(script_)).c_str()) == INVALID_FILE_ATTRIBUTES)
    return false;
  // /tmp is shared by every Wine prefix on the machine, and process ids repeat
  // from one prefix to the next: the directory is this run's only once this
  // run has created it, or another test's server would answer in its place.
  static unsigned runs = 0;
  for (;;) {
    directory_ = "/tmp/vantrel-standin-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(GetTickCount()) + "-" + std::to_string(++runs);
    if (CreateDirectoryA(WindowsPathOf(directory_).c_str(), nullptr)) break;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      directory_.clear();
      return false;
    }
  }

  WSADATA data;
  sockets_started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  // The lifeline: the server connects to this port as it starts and ends when the connection
  // closes, which it does however this process ends, even before the server got to it.
  uint16_t lifeline_port = 0;
  SOCKET listener = ListenOnLoopback(lifeline_port);
  if (listener == INVALID_SOCKET) {
    Stop();
    return false;
  }
  // In a session of its own, so that a Ctrl-C typed into our terminal does not reach it (Python
  // would print its traceback there): it ends with the lifeline. -B: no byte-code files beside the script.
  std::string command = "Z:\\usr\\bin\\setsid /usr/bin/python3 -B \"" + script_ + "\" --lifeline " +
                        std::to_string(lifeline_port) + " --idle-timeout 300 --quiet --port-file " + directory_ +
                        "/ports --transcript " + directory_ + "/transcript";
  if (!arguments_.empty()) command += " " + arguments_;
  if (!arguments.empty()) command += " " + arguments;

  // Standard handles of its own: ours may be a caller's pipe, whose reader would wait for a
  // server that outlives us (it writes nothing there with --quiet anyway).
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nothing;
  PROCESS_INFORMATION process{};
  std::wstring wide_command = WideFromUtf8(command);
  const bool started = nothing != INVALID_HANDLE_VALUE &&
                       CreateProcessW(nullptr, &wide_command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                      &startup, &process);
  if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
  if (!started) {
    closesocket(listener);
    Stop();
    return false;
  }
  // For a Linux program Wine makes no process or thread handle, and CreateProcess leaves
  // leftovers of its own stack in their place: closing them closed whatever handle of ours
  // had that number. In a terminal that was the thread's desktop, and the first window
  // then waited for ever. The server's life hangs on the lifeline, not on a handle.

  std::string port_file = WindowsPathOf(directory_ + "/ports"), text;
  for (DWORD waited = 0; waited < kStartTimeoutMs; waited += 20) {
    if (ReadWholeFile(port_file, text) && text.find(ready_port_ + "=") != std::string::npos) {
      // The server made its lifeline before it wrote its ports: it waits to be taken.
      ports_ = ParsePorts(text);
      lifeline_ = AcceptWithin(listener, kStartTimeoutMs - waited);
      break;
    }
    Sleep(20);
  }
  closesocket(listener);
  if (lifeline_ != INVALID_SOCKET) return true;
  Stop();
  return false;
}

void StandInServer::Stop() {
  if (lifeline_ != INVALID_SOCKET) closesocket(lifeline_);
  lifeline_ = INVALID_SOCKET;
  ports_.clear();
  if (sockets_started_) WSACleanup();
  sockets_started_ = false;
  if (!directory_.empty()) {
    // The server removes its port file as it ends; the transcript is ours to remove.
    std::string port_file = WindowsPathOf(directory_ + "/ports");
    for (DWORD waited = 0; waited < kStopTimeoutMs; waited += 20) {
      if (GetFileAttributesA(port_file.c_str()) == INVALID_FILE_ATTRIBUTES) break;
      Sleep(20);
    }
    DeleteFileA(port_file.c_str());
    DeleteFileA(WindowsPathOf(directory_ + "/transcript").c_str());
    RemoveDirectoryA(WindowsPathOf(directory_).c_str());
  }
  directory_.clear();
}

uint16_t StandInServer::Port(const std::string& name) const {
  auto found = ports_.find(name);
  return found == ports_.end() ? 0 : found->second;
}

std::string StandInServer::Control(const std::string& command) const {
  SOCKET sock = ConnectLoopback(Port("control"));
  if (sock == INVALID_SOCKET) return "";
  std::string answer = Ask(sock, command);
  closesocket(sock);
  return answer;
}

std::string StandInServer::Transcript() const {
  std::string text;
  if (!directory_.empty()) ReadWholeFile(WindowsPathOf(directory_ + "/transcript"), text);
  return text;
}
