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

bool DemoTitles::Start() {
  if (!server_.Start()) return false;
  const std::string file = SettingsFileOfThisProgram();
  const std::string address = "127.0.0.1:" + std::to_string(server_.Port("cddbp"));
  const char* settings[][2] = {
      {"UseCDDB", "1"}, {"UseLocalCDDB", "1"}, {"Protocol", "0"}, {"CDDBAddress", address.c_str()}};
  for (const auto& setting : settings)
    WritePrivateProfileStringA(kSettingsSection, setting[0], setting[1], file.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());  // flush the cache
  return true;
}
