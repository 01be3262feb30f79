#include "demo_setup.h"

#include <windows.h>

#include "config/settings_values.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy.h"

namespace {

constexpr char kCallerDirectory[] = "VANTREL_HOST_CALLER_DIR";
constexpr char kProgramDirectory[] = "VANTREL_HOST_PROGRAM_DIR";

std::string Environment(const char* name) {
  char value[MAX_PATH * 2] = {};
  DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? value : "";
}

}  // namespace

DemoCddbServer::DemoCddbServer()
    : StandInServer(UnixPathOf(StartedProgramDirectory() + "demo-server\\cddb_server.py"), "", "refused") {}

bool RunDemoFromScratchCopy(int& exit_code) {
  if (Environment(kCallerDirectory).empty()) {
    char directory[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof directory, directory);
    SetEnvironmentVariableA(kCallerDirectory, directory);
    SetEnvironmentVariableA(kProgramDirectory, ProgramDirectory().c_str());
  }
  if (!RunFromScratchCopy(exit_code)) return false;
  SetCurrentDirectoryA(Environment(kCallerDirectory).c_str());
  return true;
}

std::string StartedProgramDirectory() {
  std::string directory = Environment(kProgramDirectory);
  return directory.empty() ? ProgramDirectory() : directory;
}

bool DemoTitles::Start(bool with_server) {
  server_running_ = with_server && server_.Start();
  const std::string file = SettingsFileOfThisProgram();
  const std::string address = server_running_ ? "127.0.0.1:" + std::to_string(server_.Port("cddbp")) : "";
  // With the server the disc's CD-Text stays unread, so the server is seen at work.
  const char* settings[][2] = {{"UseCDDB", server_running_ ? "1" : "0"},
                               {"UseLocalCDDB", server_running_ ? "1" : "0"},
                               {"UseCDText", server_running_ ? "0" : "1"},
                               {"Protocol", "0"},
                               {"CDDBAddress", address.c_str()}};
  for (const auto& setting : settings)
    WritePrivateProfileStringA(kSettingsSection, setting[0], setting[1], file.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());  // flush the cache
  return server_running_;
}

std::string DemoTitles::NamedBy() const {
  if (!server_running_) return "the disc's CD-Text (no CDDB test server)";
  // A disc the server was asked about was named by it; else cdplayer.ini
  // still held the names from an earlier run.
  if (server_.Transcript().find("cddb query") != std::string::npos) return "the CDDB test server on loopback";
  return "cdplayer.ini, kept from an earlier run: --forget looks them up again";
}
