// Runs a stand-in server of the test bench (a Python script under tests/: the CDDB test
// server, the MusicBrainz, Cover Art Archive and AccurateRip stand-ins) for a Windows program
// under Wine. Wine starts the Linux Python directly; the server listens on loopback ports it
// picks, and it ends when Stop is called or this process ends, however it ends: the
// "lifeline" connection it makes to us as it starts then closes. The scripts share the launch
// options, the port file and the control commands (tests/support/loopback_standin.py).
//
//   CddbTestServer server;
//   ASSERT_TRUE(server.Start("--fault one-byte"));
//   ... point CDDBAddress at "127.0.0.1:" + std::to_string(server.Port("cddbp")) ...
//   server.Control("next hang");          // fault mode for the next connection
//   EXPECT_EQ(server.Transcript(), "...");  // what the client sent, escaped
#pragma once

#include <cstdint>
#include <map>
#include <string>

// The Linux path of a script below the source tree's tests/ ("cddb_server/cddb_server.py").
std::string StandInScript(const std::string& script);
// The Linux path of a Windows one; "" where this is not Wine.
std::string UnixPathOf(const std::string& windows_path);

class StandInServer {
 public:
  StandInServer(const StandInServer&) = delete;
  StandInServer& operator=(const StandInServer&) = delete;
  ~StandInServer() { Stop(); }

  // Starts the server; `arguments` are added to its command line. False when it did not
  // report its ports.
  bool Start(const std::string& arguments = "");
  void Stop();

  // A port by name ("cddbp", "http", "proxy", "control", "refused"); 0 when not running.
  uint16_t Port(const std::string& name) const;
  // One control command ("next hang", "mode one-byte", "clear", "stats"); its answer
  // without the line end, or "" when the control port cannot be reached.
  std::string Control(const std::string& command) const;
  // The transcript so far (see the script for its form).
  std::string Transcript() const;

 protected:
  // script: its Linux path ("" when there is none: Start fails); arguments: always given;
  // ready_port: the port that the port file names last.
  StandInServer(std::string script, std::string arguments, std::string ready_port);

 private:
  std::string script_;
  std::string arguments_;
  std::string ready_port_;
  std::string directory_;  // Linux path of this run's files
  std::map<std::string, uint16_t> ports_;
  uintptr_t lifeline_ = ~uintptr_t{0};  // SOCKET; INVALID_SOCKET when none
  bool sockets_started_ = false;
};

// The CDDB test server with the project's records and, when present, the shared real ones.
class CddbTestServer : public StandInServer {
 public:
  CddbTestServer();
};
