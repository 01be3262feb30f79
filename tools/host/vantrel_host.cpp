// vantrel-host: a small command-line player that loads in_Vantrel.dll the way a
// host player does: it lists the tracks of a disc with the titles the plug-in
// gives, shows a track's CD Info Box text, and plays a track into a WAV file or
// rips it there through the plug-in's extended read.
// Discs come from the machine's CD drives, or from a virtual drive holding a
// disc image or a generated demo disc.
#include <cstdio>
#include <cstring>

#include "demo_setup.h"
#include "disc_source.h"
#include "drive_toc.h"
#include "host_options.h"
#include "info_box_text.h"
#include "track_list.h"
#include "track_tags.h"
#include "wav_player.h"
#include "wav_ripper.h"
#include "config/settings_values.h"
#include "disc/win32/volume_serial.h"
#include "metadata/cdplayer_ini/win32/local_db.h"
#include "win32/plugin_loader.h"
#include "win32/plugin_session.h"
#include "win32/recording_host.h"
#include "win32/scratch_copy.h"

namespace {

void PrintRecord(const In_Module& m) {
  std::printf("module record at %p\n", static_cast<const void*>(&m));
  std::printf("  version        0x%x\n", m.version);
  std::printf("  description    %s\n", m.description);
  const char* ext = m.FileExtensions;
  std::printf("  file types     %s / %s\n", ext, ext + std::strlen(ext) + 1);
  std::printf("  seekable       %d\n", m.is_seekable);
  std::printf("  output plug-in %d\n", m.UsesOutputPlug);
}

void PrintClaims(const In_Module& m) {
  const char* names[] = {"D:\\Track05.cda", "cda://e,7", "CD://E,7", "E:\\Disc2\\Track05.cda",
                         "D:\\music\\song.mp3", "track5"};
  std::printf("IsOurFile answers:\n");
  for (const char* name : names) std::printf("  %-24s %d\n", name, m.IsOurFile(name));
}

// How long a listing waits for the disc lookup's titles.
constexpr DWORD kTitleWaitMs = 5000;

// Whether the plug-in's settings beside the tool switch on a name source on
// the network, whose titles a listing should wait for.
bool NetworkTitlesExpected() {
  const std::string file = SettingsFileOfThisProgram();
  return GetPrivateProfileIntA(kSettingsSection, "UseMusicBrainz", 0, file.c_str()) != 0 ||
         GetPrivateProfileIntA(kSettingsSection, "UseCDDB", 0, file.c_str()) != 0;
}

// Drops the names cdplayer.ini keeps for the disc in the drive.
bool ForgetKeptNames(char letter) {
  const uint32_t serial = VolumeSerial(std::string(1, letter) + ":");
  if (!serial) {
    std::fprintf(stderr, "vantrel-host: no disc in %c: whose names to forget\n", letter);
    return false;
  }
  if (!ForgetLocalDBRecord(serial)) {
    std::fprintf(stderr, "vantrel-host: cannot forget the names of disc %s in %c:\n", LocalDBSection(serial).c_str(), letter);
    return false;
  }
  std::printf("names of disc %s in %c: forgotten (cdplayer.ini)\n", LocalDBSection(serial).c_str(), letter);
  return true;
}

// Without arguments: everything on the demo disc, the Info Box text of its
// first track, and that track into demo.wav beside the program.
void TakeTheTour(HostOptions& options) {
  options.demo = true;
  options.list = true;
  options.info_track = 1;
  options.play_track = 1;
  options.out_path = StartedProgramDirectory() + "demo.wav";
}

std::string DefaultWavName(int track) {
  char name[16];
  std::snprintf(name, sizeof name, "Track%02d.wav", track);
  return name;
}

// Lists and plays what the options ask for; false when any of it failed.
// demo_titles: the demo's name sources, to say which named the disc; null otherwise.
bool Run(const HostOptions& options, DiscSource& source, RecordingHost& host, const LoadedPlugin& plugin,
         bool titles_expected, const DemoTitles* demo_titles) {
  std::vector<char> drives = source.Drives();
  if (drives.empty()) {
    std::fprintf(stderr, "vantrel-host: no CD drive found: try --demo for the demo disc or --image disc.cue\n");
    return false;
  }
  bool ok = true;
  if (options.forget)
    for (char letter : drives) ok = ForgetKeptNames(letter) && ok;
  if (options.list)
    for (char letter : drives) ok = ListTracks(host, letter, titles_expected ? kTitleWaitMs : 0) && ok;
  if (options.list && demo_titles) std::printf("(titles from %s)\n", demo_titles->NamedBy().c_str());
  if (options.info_track) ok = PrintInfoBoxText(host, drives.front(), options.info_track) && ok;
  if (options.tags_track)
    ok = PrintTrackTags(host, plugin.module, drives.front(), options.tags_track, titles_expected ? kTitleWaitMs : 0) &&
         ok;
  const std::string refusal =
      options.play_track ? PlayRefusal(ReadDriveToc(drives.front()), drives.front(), options.play_track, options.seek_ms) : "";
  if (!refusal.empty()) {
    std::fprintf(stderr, "vantrel-host: %s\n", refusal.c_str());
    ok = false;
  } else if (options.play_track) {
    PlayRequest request;
    request.track_name = TrackFileName(drives.front(), options.play_track);
    request.wav_path = options.out_path.empty() ? DefaultWavName(options.play_track)
                                                : options.out_path;
    request.seek = options.seek;
    request.seek_ms = options.seek_ms;
    ok = PlayToWav(host, *plugin.record, request) && ok;
  }
  if (options.rip_track) {
    RipRequest request;
    request.track_name = TrackFileName(drives.front(), options.rip_track);
    request.wav_path = options.out_path.empty() ? DefaultWavName(options.rip_track) : options.out_path;
    ok = RipToWav(host, plugin.module, request) && ok;
  }
  for (const std::string& violation : host.Violations())
    std::fprintf(stderr, "vantrel-host: host contract broken: %s\n", violation.c_str());
  return ok && host.Violations().empty();
}

}  // namespace

int main(int argc, char** argv) {
  HostOptions options;
  std::string error;
  if (!ParseHostOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "vantrel-host: %s\n%s", error.c_str(), HostUsage());
    return 2;
  }
  if (options.help) {
    std::printf("%s", HostUsage());
    return 0;
  }
  if (options.tour) options.demo = true;
  int exit_code = 0;
  if (options.demo && !RunDemoFromScratchCopy(exit_code)) return exit_code;
  if (options.tour) TakeTheTour(options);

  DiscSource source;
  DemoTitles titles;
  bool titles_expected = false;
  if (options.demo) {
    source.UseDemoDisc();
    titles_expected = titles.Start(!options.no_server);
  }
  if (!options.image_path.empty()) {
    std::string warning;
    if (!source.UseImage(options.image_path, error, warning)) {
      std::fprintf(stderr, "vantrel-host: %s\n", error.c_str());
      return 1;
    }
    if (!warning.empty()) std::fprintf(stderr, "vantrel-host: %s\n", warning.c_str());
    titles_expected = NetworkTitlesExpected();
  }

  LoadedPlugin plugin = LoadPlugin();
  if (!plugin.record) {
    std::fprintf(stderr, "vantrel-host: cannot load in_Vantrel.dll (error %lu)\n", GetLastError());
    return 1;
  }
  if (options.tour) {
    PrintRecord(*plugin.record);
    PrintClaims(*plugin.record);
  }

  bool ok = false;
  {
    RecordingHostOptions host_options;
    host_options.keep_pcm = false;  // the audio goes to the WAV file only
    RecordingHost host(host_options);
    host.Attach(*plugin.record);
    if (source.Attach(plugin.module, error)) {
      host.StartPlugin();
      ok = Run(options, source, host, plugin, titles_expected, options.demo ? &titles : nullptr);
      host.StopPlugin();
    } else {
      std::fprintf(stderr, "vantrel-host: %s\n", error.c_str());
    }
    source.Detach();
  }
  UnloadPlugin(plugin);
  // The tour shows what the plug-in can do so far; only a plug-in that does not
  // load makes it fail.
  return ok || options.tour ? 0 : 1;
}
