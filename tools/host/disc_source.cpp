#include "disc_source.h"

#include <cstring>

#include "cd_text_packs.h"
#include "cue_image.h"
#include "disc_model.h"

namespace {

// Track lengths of the demo disc, in sectors (75 per second): 20, 25, 30, 35 and
// 40 seconds, the layout of disc 23009605 in the CDDB test server's records.
const std::vector<uint32_t> kDemoTracks = {1500, 1875, 2250, 2625, 3000};
// A serial of its own: the names found for the disc are kept in cdplayer.ini
// under its serial, where no test's disc should meet them.
constexpr uint32_t kDemoSerial = 0xDE30C0DE;
constexpr uint32_t kHiddenTrackSectors = 10 * 75;

// The disc's own names, the same as the CDDB test server's record of it, so the
// demo is named whether the server runs or not.
std::vector<uint8_t> DemoCdText() {
  CdTextBlockNames names;
  names.titles = {"Test Tones", "A440 Sine", "Rising Sweep", "Left Right Check", "Pink Noise", "Silence and Clicks"};
  names.performers = {"Vantrel Demo Ensemble"};
  names.performers.resize(names.titles.size(), "Vantrel Demo Ensemble");
  return BuildCdTextPacks({names});
}

std::vector<char> SystemCdDrives() {
  std::vector<char> letters;
  char roots[256] = {};
  DWORD length = GetLogicalDriveStringsA(sizeof roots - 1, roots);
  if (length == 0 || length >= sizeof roots) return letters;
  for (const char* root = roots; *root; root += strlen(root) + 1)
    if (GetDriveTypeA(root) == DRIVE_CDROM) letters.push_back(root[0]);
  return letters;
}

}  // namespace

DiscModel DemoDisc(bool hidden_track) {
  DiscModel disc = MakeAudioDisc(kDemoTracks, kDemoSerial);
  if (hidden_track) {
    for (DiscTrack& track : disc.tracks) track.start_lba += kHiddenTrackSectors;
    disc.leadout_lba += kHiddenTrackSectors;
    disc.pregap_audio = true;
  }
  disc.cd_text = DemoCdText();
  return disc;
}

void DiscSource::UseDisc(DiscModel disc) {
  drive_.InsertDisc(std::move(disc));
  has_disc_ = true;
}

bool DiscSource::UseImage(const std::string& cue_path, std::string& error, std::string& warning) {
  DiscModel disc;
  if (!LoadCueImage(cue_path, disc, error, &warning)) return false;
  UseDisc(std::move(disc));
  return true;
}

bool DiscSource::Attach(HMODULE plugin, std::string& error) {
  if (!has_disc_) return true;  // the system's drives, untouched
  bench_ = std::make_unique<DeviceBench>();
  bench_->AddDrive(kVirtualDriveLetter, drive_);
  // The tool itself asks the drive for its TOC (the Info Box text).
  if (!bench_->Attach(plugin) || !bench_->Attach(GetModuleHandleA(nullptr))) {
    error = "cannot put the virtual drive behind the plug-in";
    return false;
  }
  return true;
}

void DiscSource::Detach() { bench_.reset(); }

std::vector<char> DiscSource::Drives() const {
  if (has_disc_) return {kVirtualDriveLetter};
  return SystemCdDrives();
}
