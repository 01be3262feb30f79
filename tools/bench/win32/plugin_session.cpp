#include "win32/plugin_session.h"

#include <cstdio>

#include "host_api/host_records.h"
#include "win32/scratch_copy.h"

namespace {

constexpr char kPluginFile[] = "in_Vantrel.dll";
constexpr char kSection[] = "Vantrel Input Plugin";
constexpr LPARAM kTitleUpdateRequest = 243;
constexpr char kNoCoverArchive[] = "http://127.0.0.1:1";

}  // namespace

std::string SettingsFileOfThisProgram() { return ProgramDirectory() + "ZovorUruvid.ini"; }

PluginSession::~PluginSession() { Unload(); }

bool PluginSession::Start(const SettingsList& settings) {
  // Programs started side by side in one folder would write and read one
  // settings file: a session would run with another program's settings.
  if (!InScratchCopy()) {
    std::fprintf(stderr, "a plug-in session needs a settings file of its own: run the program from its scratch "
                         "copy (RunFromScratchCopy in main)\n");
    return false;
  }
  std::string file = SettingsFileOfThisProgram();
  DeleteFileA(file.c_str());
  // A disc MusicBrainz names would have its cover fetched from the real
  // archive: unless a test names one, covers go to a closed loopback port.
  // Without settings there is no file at all, and no MusicBrainz.
  if (!settings.empty()) WritePrivateProfileStringA(kSection, "CoverArtAddress", kNoCoverArchive, file.c_str());
  for (const auto& [key, value] : settings)
    WritePrivateProfileStringA(kSection, key.c_str(), value.c_str(), file.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());  // flush the cache

  plugin = LoadPlugin(plugin_path.c_str());
  if (!plugin.record) return false;
  host = std::make_unique<RecordingHost>(host_options);
  host->Attach(*plugin.record);
  bench.AddDrive('D', drive);
  if (!bench.Attach(plugin.module)) return false;
  host->StartPlugin();
  started_ = true;
  return true;
}

std::string PluginSession::Title(const char* name, int* length_ms) {
  std::string title;
  int length = 0;
  if (host) host->TrackInfo(name, title, length);
  if (length_ms) *length_ms = length;
  return title;
}

void PluginSession::Quit() {
  if (!started_) return;
  started_ = false;
  host->StopPlugin();
}

void PluginSession::Unload() {
  Quit();
  // Put the imports back while the module is surely mapped: a lookup thread
  // may keep it only for a moment longer.
  bench.Detach();
  host.reset();
  UnloadPlugin(plugin);
}

std::unique_ptr<PluginSession> SessionWithLaterAspi(const RecordingHostOptions& host_options) {
  auto session = std::make_unique<PluginSession>();
  session->host_options = host_options;
  AspiSetup aspi;
  aspi.completion = AspiCompletion::Later;
  aspi.later_delay_ms = 1;
  session->bench.SetAspi(aspi);
  return session;
}

bool PluginSession::ModuleGone() { return GetModuleHandleA(kPluginFile) == nullptr; }

bool PluginSession::WaitForModuleGone(DWORD timeout_ms) {
  for (DWORD waited = 0; !ModuleGone(); waited += 10) {
    if (waited >= timeout_ms) return false;
    Sleep(10);
  }
  return true;
}

size_t PluginSession::TitleUpdates() const {
  size_t count = 0;
  for (const RecordedPost& post : bench.Posts())
    if (post.message == WM_USER && post.wparam == 0 && post.lparam == kTitleUpdateRequest) ++count;
  return count;
}

bool PluginSession::WaitForTitleUpdates(size_t count, DWORD timeout_ms) const {
  for (DWORD waited = 0; TitleUpdates() < count; waited += 10) {
    if (waited >= timeout_ms) return false;
    Sleep(10);
  }
  return true;
}
