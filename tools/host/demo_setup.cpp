/*
 * Two environment variables carry the caller's and the program's directories from the original
 * process into its scratch copy, which inherits them. The copy goes back to the caller's directory
 * and finds the server scripts through the program's. Titles are then steered by values written to
 * the settings file, AccurateRip by a setting its object holds. RunDemoFromScratchCopy has to come
 * first, or the settings would be those of the user's own program.
 */
#include "demo_setup.h"

#include <windows.h>

#include <vector>

#include "common/win32/ansi_text.h"
#include "config/settings_values.h"
#include "disc/accuraterip_checksum.h"
#include "metadata/accuraterip/accuraterip_ids.h"
#include "sector_pattern.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy.h"

namespace {

// Both in UTF-8, since the caller's directory may hold what the ANSI code page lacks.
constexpr wchar_t kCallerDirectory[] = L"VANTREL_HOST_CALLER_DIR";
constexpr wchar_t kProgramDirectory[] = L"VANTREL_HOST_PROGRAM_DIR";

// Unset, empty and overlong values all come back as an empty string: for a buffer too small the
// call returns the size needed, which fails the length test.
std::string Environment(const wchar_t* name) {
  std::vector<wchar_t> value(32768);
  DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  return length > 0 && length < value.size() ? Utf8FromWide(value.data()) : "";
}

}  // namespace

DemoCddbServer::DemoCddbServer()
    : StandInServer(UnixPathOf(StartedProgramDirectory() + "demo-server\\cddb_server.py"), "", "refused") {}

DemoAccurateRip::DemoAccurateRip()
    : server_(UnixPathOf(StartedProgramDirectory() + "demo-server\\accuraterip_server.py")) {}

bool DemoAccurateRip::Start(const DiscModel& disc) {
  constexpr uint8_t kConfidence = 7;
  TDiscTOC toc;
  BuildTocResponse(disc, true, 1, toc);
  TAccurateRipIds ids;
  if (!AccurateRipIdsOf(toc, ids) || !server_.Start()) return false;
  TAccurateRipPressing pressing;
  for (unsigned t = 1; t <= disc.TrackCount(); ++t) {
    const uint32_t start = disc.tracks[t - 1].start_lba;
    std::vector<uint8_t> audio(size_t{disc.TrackLength(t)} * 2352);
    for (uint32_t k = 0; k < disc.TrackLength(t); ++k) ExpectedSector(start + k, &audio[size_t{k} * 2352]);
    // AccurateRip leaves samples at the disc's outer edges out of the sums, so the first and last
    // tracks are flagged; a one-track disc gets both flags.
    const TAccurateRipSums sums = AccurateRipSumsOf(audio.data(), audio.size(), t == 1, t == disc.TrackCount());
    pressing.Tracks.push_back({kConfidence, sums.V2, sums.Frame450});
  }
  if (!server_.Serve(ids, {pressing})) return false;
  // Comes last, so that a failure above leaves the setting untouched.
  address_ = std::make_unique<RunSetting>("AccurateRipAddress", server_.Address());
  return true;
}

bool RunDemoFromScratchCopy(int& exit_code) {
  // Only the original finds this unset. Without the test the copy would overwrite both values with
  // its scratch directory.
  if (Environment(kCallerDirectory).empty()) {
    std::vector<wchar_t> directory(32768);
    GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data());
    SetEnvironmentVariableW(kCallerDirectory, directory.data());
    SetEnvironmentVariableW(kProgramDirectory, WideFromUtf8(ProgramDirectoryUtf8()).c_str());
  }
  if (!RunFromScratchCopy(exit_code)) return false;
  SetCurrentDirectoryW(WideFromUtf8(Environment(kCallerDirectory)).c_str());
  return true;
}

std::string StartedProgramDirectory() {
  std::string directory = Environment(kProgramDirectory);
  return directory.empty() ? ProgramDirectoryUtf8() : directory;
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
  // CD-Text gets the opposite of the two CDDB switches: 1, 1, 0 with the server and 0, 0, 1
  // without.
  for (const auto& setting : settings)
    WritePrivateProfileStringA(kSettingsSection, setting[0], setting[1], file.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());  // flush the cache
  return server_running_;
}

// Judges by the queries in the server's transcript, so before the listing it would credit
// cdplayer.ini.
std::string DemoTitles::NamedBy() const {
  if (!server_running_) return "the disc's CD-Text (no CDDB test server)";
  // A disc the server was asked about was named by it; else cdplayer.ini
  // still held the names from an earlier run.
  if (server_.Transcript().find("cddb query") != std::string::npos) return "the CDDB test server on loopback";
  return "cdplayer.ini, kept from an earlier run: --forget looks them up again";
}
