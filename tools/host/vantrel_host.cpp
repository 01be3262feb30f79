// vantrel-host: a small command-line player that loads in_Vantrel.dll the way a
// host player does: it lists the tracks of a disc with the titles the plug-in
// gives, shows a track's CD Info Box text, and plays a track into a WAV file or
// rips it there through the plug-in's extended read.
// Discs come from the machine's CD drives, or from a virtual drive holding a
// disc image or a generated demo disc.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "demo_setup.h"
#include "disc_source.h"
#include "drive_toc.h"
#include "host_options.h"
#include "info_box_text.h"
#include "track_cover.h"
#include "run_setting.h"
#include "track_list.h"
#include "tool_mistakes.h"
#include "tool_output.h"
#include "track_tags.h"
#include "wav_player.h"
#include "read_offset_commands.h"
#include "rip_verification.h"
#include "run_setting.h"
#include "wav_ripper.h"
#include "common/win32/ansi_text.h"
#include "config/settings_values.h"
#include "disc/secure_read_report.h"
#include "disc/win32/volume_serial.h"
#include "metadata/cdplayer_ini/win32/local_db.h"
#include "metadata/win32/exact_names_store.h"
#include "win32/plugin_loader.h"
#include "win32/plugin_session.h"
#include "win32/recording_host.h"
#include "win32/scratch_copy.h"

namespace {

void PrintRecord(const In_Module& m) {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(&m));
  char version[16];
  std::snprintf(version, sizeof version, "0x%x", m.version);
  const char* ext = m.FileExtensions;
  Say(std::string("module record at ") + address + "\n" +
      "  version        " + version + "\n" +
      "  description    " + Utf8OfAnsi(m.description) + "\n" +
      "  file types     " + Utf8OfAnsi(ext) + " / " + Utf8OfAnsi(ext + std::strlen(ext) + 1) + "\n" +
      "  seekable       " + std::to_string(m.is_seekable) + "\n" +
      "  output plug-in " + std::to_string(m.UsesOutputPlug) + "\n");
}

void PrintClaims(const In_Module& m) {
  const char* names[] = {"D:\\Track05.cda", "cda://e,7", "CD://E,7", "E:\\Disc2\\Track05.cda",
                         "D:\\music\\song.mp3", "track5"};
  Say("IsOurFile answers:\n");
  for (const char* name : names) {
    std::string shown = name;
    shown.resize(shown.size() < 24 ? 24 : shown.size(), ' ');
    Say("  " + shown + " " + std::to_string(m.IsOurFile(name)) + "\n");
  }
}

// How long a listing waits for the disc lookup's titles.
constexpr DWORD kTitleWaitMs = 5000;
// How long --art waits for a cover still on its way after the names.
constexpr DWORD kCoverWaitMs = 20000;

// Whether the plug-in's settings beside the tool switch on a name source on
// the network, whose titles a listing should wait for.
bool NetworkTitlesExpected() {
  const std::string file = SettingsFileOfThisProgram();
  return GetPrivateProfileIntA(kSettingsSection, "UseMusicBrainz", 0, file.c_str()) != 0 ||
         GetPrivateProfileIntA(kSettingsSection, "UseCDDB", 0, file.c_str()) != 0;
}

// Whether cdplayer.ini or the file of exact names holds anything for the disc.
bool NamesAreKept(const std::string& section) {
  char keys[64] = {};
  return GetPrivateProfileSectionA(section.c_str(), keys, sizeof keys, "cdplayer.ini") > 0 ||
         !ReadExactRecord(section).empty();
}

// Drops the names kept for the disc in the drive, and says whether there were any.
bool ForgetKeptNames(char letter) {
  const uint32_t serial = VolumeSerial(std::string(1, letter) + ":");
  if (!serial) {
    Complain(NoDiscMistake(letter));
    return false;
  }
  const std::string disc = "disc " + LocalDBSection(serial) + " in " + std::string(1, letter) + ":";
  const bool kept = NamesAreKept(LocalDBSection(serial));
  if (!ForgetLocalDBRecord(serial)) {
    Complain("cannot forget the names of " + disc);
    return false;
  }
  Say(kept ? "names of " + disc + " forgotten (cdplayer.ini)\n" : "no names of " + disc + " were kept: nothing to forget\n");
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
// all_accurate: with --verify, whether AccurateRip found every rip accurate.
bool Run(const HostOptions& options, DiscSource& source, RecordingHost& host, const LoadedPlugin& plugin,
         bool titles_expected, const DemoTitles* demo_titles, int read_offset, bool& all_accurate) {
  std::vector<char> drives = source.Drives();
  if (drives.empty()) {
    Complain(NoDriveMistake());
    return false;
  }
  const DWORD title_wait_ms = titles_expected ? kTitleWaitMs : 0;
  bool ok = true;
  if (options.forget)
    for (char letter : drives) ok = ForgetKeptNames(letter) && ok;
  if (options.list) {
    for (char letter : drives) {
      const std::string mistake = ListingMistake(ReadDriveToc(letter), letter);
      if (!mistake.empty()) Complain(mistake);
      ok = mistake.empty() && ListTracks(host, plugin.module, letter, title_wait_ms) && ok;
    }
    if (demo_titles) Say("(titles from " + demo_titles->NamedBy() + ")\n");
  }
  const char letter = drives.front();
  // Each command that names a track first checks it against the disc, so that
  // every one of them says the same about a track it cannot take.
  auto track_taken = [&](int track, bool audio_only) {
    std::string mistake = track == 0 ? (HasHiddenTrack(host, letter) ? "" : HiddenTrackMistake(letter))
                                     : TrackMistake(ReadDriveToc(letter), letter, track, audio_only);
    if (mistake.empty() && audio_only && track == options.play_track)
      mistake = SeekMistake(ReadDriveToc(letter), track, options.seek_ms);
    if (!mistake.empty()) Complain(mistake);
    return mistake.empty();
  };
  auto show_info_box = [&] {
    const bool taken = track_taken(options.info_track, false);
    if (taken) PrintInfoBoxText(host, plugin.module, letter, options.info_track, ReadDriveToc(letter));
    ok = taken && ok;
  };
  const bool rips = options.rip_track != kNoTrack || options.rip_all;
  // With a rip the Info Box comes after it, so that it shows what the rip found.
  if (options.info_track != kNoTrack && !rips) show_info_box();
  if (options.tags_track != kNoTrack)
    ok = track_taken(options.tags_track, false) &&
         PrintTrackTags(host, plugin.module, letter, options.tags_track, title_wait_ms) && ok;
  if (options.art_track)
    ok = track_taken(options.art_track, false) &&
         WriteTrackCover(host, letter, options.art_track, options.out_path, title_wait_ms, kCoverWaitMs) && ok;
  if (options.play_track != kNoTrack) {
    bool played = track_taken(options.play_track, true);
    if (played) {
      PlayRequest request;
      request.track_name = TrackFileName(letter, options.play_track);
      request.wav_path = options.out_path.empty() ? DefaultWavName(options.play_track) : options.out_path;
      request.title = TrackTitle(host, plugin.module, letter, options.play_track, request.length_ms);
      request.seek = options.seek;
      request.seek_ms = options.seek_ms;
      played = PlayToWav(host, *plugin.record, request);
    }
    ok = played && ok;
  }
  if (rips) {
    const TDiscTOC toc = ReadDriveToc(letter);
    std::vector<int> tracks;
    if (options.rip_all) {
      if (HasHiddenTrack(host, letter)) tracks.push_back(0);
      for (unsigned t = TocFirstTrack(toc); t <= TocLastTrack(toc); ++t)
        if (!IsDataTrack(toc, t)) tracks.push_back(static_cast<int>(t));
      if (tracks.empty()) Complain(ListingMistake(toc, letter));
      ok = !tracks.empty() && ok;
      if (!options.out_path.empty()) CreateDirectoryW(WideFromUtf8(options.out_path).c_str(), nullptr);
    } else {
      tracks.push_back(options.rip_track);
    }
    std::vector<RippedTrack> ripped_tracks;
    for (int track : tracks) {
      bool ripped = track_taken(track, true);
      if (ripped) {
        RipRequest request;
        request.track_name = TrackFileName(letter, track);
        request.wav_path = !options.rip_all ? (options.out_path.empty() ? DefaultWavName(track) : options.out_path)
                                            : (options.out_path.empty() ? "" : options.out_path + "\\") +
                                                  DefaultWavName(track);
        request.title = TrackTitle(host, plugin.module, letter, track, request.length_ms);
        TAudioTrackPlace place;
        AudioTrackPlaceOf(toc, static_cast<unsigned>(track), place);
        request.first_audio_track = place.First;
        request.last_audio_track = place.Last;
        RippedTrack result;
        result.track = track;
        ripped = RipToWav(plugin.module, request, result.sums);
        // How the rip read the disc, as the plug-in's extended file info tells it.
        PrintTrackField(plugin.module, letter, track, kSecureReadField);
        // AccurateRip knows nothing of the hidden track: it is not checked.
        if (ripped && track != 0) ripped_tracks.push_back(result);
      }
      ok = ripped && ok;
    }
    if (options.verify && !ripped_tracks.empty())
      all_accurate = ReportVerification(toc, ripped_tracks, read_offset) &&
                     ripped_tracks.size() == tracks.size() - std::count(tracks.begin(), tracks.end(), 0);
    if (options.info_track != kNoTrack) show_info_box();
  }
  if (options.show_offset) ok = PrintListedOffset(letter) && ok;
  if (options.find_offset) ok = FindOffsetFromDisc(plugin.module, letter) && ok;
  for (const std::string& violation : host.Violations()) Complain("host contract broken: " + violation);
  return ok && host.Violations().empty();
}

}  // namespace

int main() {
  std::vector<std::string> arguments = Utf8Arguments();
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(&argument[0]);
  HostOptions options;
  HostOptionsMistake mistake;
  if (!ParseHostOptions(static_cast<int>(argv.size()), argv.data(), options, mistake)) {
    Complain(mistake.message);
    SayOnStderr(UsageLine(mistake.option) + "\n");
    return kExitUsage;
  }
  if (options.help) {
    Say(HostUsage());
    return kExitDone;
  }
  std::string error;
  if (options.tour) options.demo = true;
  int exit_code = 0;
  if (options.demo && !RunDemoFromScratchCopy(exit_code)) return exit_code;
  if (options.tour) TakeTheTour(options);

  DiscSource source;
  DemoTitles titles;
  DemoAccurateRip demo_accuraterip;
  bool titles_expected = false;
  if (options.demo) {
    DiscModel disc = DemoDisc(options.hidden_track);
    if (options.verify && !options.no_server) demo_accuraterip.Start(disc);
    source.UseDisc(std::move(disc));
    titles_expected = titles.Start(!options.no_server);
  }
  if (!options.image_path.empty()) {
    std::string warning;
    if (!source.UseImage(options.image_path, error, warning)) {
      Complain(error);
      return kExitFailed;
    }
    if (!warning.empty()) Complain(warning);
    titles_expected = NetworkTitlesExpected();
  }

  if (options.drive_offset_set) source.SetDriveOffset(options.drive_offset);
  // The read offset for this run, in the settings the plug-in reads at Init.
  std::vector<std::unique_ptr<RunSetting>> run_settings;
  int read_offset = options.read_offset;
  for (char letter : source.Drives()) {
    const std::string key = "ReadOffsetOf" + std::string(1, letter) + ":\\";
    // The search needs the drive's audio as it comes, uncorrected.
    if (options.read_offset_set || options.find_offset)
      run_settings.push_back(std::make_unique<RunSetting>(key, std::to_string(options.read_offset)));
    else if (letter == source.Drives().front())
      read_offset = GetPrivateProfileIntA(kSettingsSection, key.c_str(), 0, SettingsFileOfThisProgram().c_str());
  }
  if (!options.misread_once.empty() || !options.misread_always.empty() || options.no_c2) {
    ReadFlaws flaws;
    flaws.wrong_once.insert(options.misread_once.begin(), options.misread_once.end());
    flaws.wrong_always.insert(options.misread_always.begin(), options.misread_always.end());
    flaws.c2 = options.no_c2 ? C2Pointers::None : C2Pointers::Flag;
    source.SetReadFlaws(std::move(flaws));
  }
  // --secure: the drives read securely for this run only (the settings are read as the plug-in starts).
  if (options.secure)
    for (char letter : source.Drives())
      run_settings.push_back(std::make_unique<RunSetting>(std::string("SecureReadOf") + letter + ":\\", "1"));

  LoadedPlugin plugin = LoadPlugin();
  if (!plugin.record) {
    Complain("cannot load in_Vantrel.dll (error " + std::to_string(GetLastError()) + ")");
    return kExitFailed;
  }
  if (options.verbose) {
    PrintRecord(*plugin.record);
    PrintClaims(*plugin.record);
  }

  bool ok = false;
  bool all_accurate = true;
  {
    RecordingHostOptions host_options;
    host_options.keep_pcm = false;  // the audio goes to the WAV file only
    RecordingHost host(host_options);
    host.Attach(*plugin.record);
    if (source.Attach(plugin.module, error)) {
      host.StartPlugin();
      ok = Run(options, source, host, plugin, titles_expected, options.demo ? &titles : nullptr, read_offset,
               all_accurate);
      host.StopPlugin();
    } else {
      Complain(error);
    }
    source.Detach();
  }
  UnloadPlugin(plugin);
  // The tour shows what the plug-in can do so far; only a plug-in that does not
  // load makes it fail.
  if (options.tour) return kExitDone;
  if (!ok) return kExitFailed;
  return all_accurate ? kExitDone : kExitNotAccurate;
}
