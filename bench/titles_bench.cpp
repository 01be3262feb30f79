// Figures of titling through the shipped DLL against the bench's virtual
// drive and the recording host:
//  - titles: device requests (by kind) and time per GetFileInfo over a
//    99-track playlist of one disc, a first (cold) and a second (warm) pass,
//    with the local database off and with a cdplayer.ini record of the disc;
//  - extended file info: time per warm call of the W and ANSI exports over
//    the same playlist, a name and a track fact, once the titles are known;
//  - the host's thread while a name source hangs (the CDDB server after
//    accept, native and over HTTP, and the MusicBrainz stand-in after the
//    request): the GetFileInfo that starts the lookup, an extended-info call
//    while that lookup waits, a new disc followed by the GetFileInfo that
//    drops the old lookup and starts another, another new disc followed by
//    the extended-info call that does the same, and Quit.
// Run: scripts/wine-run build/win32/bin/titles_bench.exe [--smoke]
// (--smoke: fewer runs, only to prove that the benchmark still runs.)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "disc_model.h"
#include "win32/cddb_test_server.h"
#include "win32/file_info_client.h"
#include "win32/local_disc_db.h"
#include "win32/musicbrainz_test_server.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy.h"

namespace {

constexpr unsigned kTracks = 99;
constexpr DWORD kServerWaitMs = 10000;
constexpr DWORD kModuleWaitMs = 20000;
// Serials of this program's own discs, so that its cdplayer.ini sections
// never meet a test's.
constexpr uint32_t kNamedSerial = 0xBE7C0001;
constexpr uint32_t kHangSerialBase = 0xBE7C1000;

std::string TrackName(unsigned track) {
  char name[32];
  std::snprintf(name, sizeof name, "D:\\Track%02u.cda", track);
  return name;
}

// "READ TOC 1, volume query 99": the kinds the drive saw, in its order.
std::string RequestsByKind(const RequestCounts& counts) {
  const RequestKind kinds[] = {RequestKind::ReadToc,      RequestKind::SetSpeed,     RequestKind::ReadCd,
                               RequestKind::ReadCdda,     RequestKind::Inquiry,      RequestKind::TocIoctl,
                               RequestKind::RawReadIoctl, RequestKind::VolumeQuery,  RequestKind::Other};
  std::string text;
  for (RequestKind kind : kinds) {
    uint32_t count = counts.Of(kind);
    if (count == 0) continue;
    if (!text.empty()) text += ", ";
    text += std::string(RequestKindName(kind)) + " " + std::to_string(count);
  }
  return text.empty() ? "none" : text;
}

struct PassFigures {
  std::vector<double> first_us;  // the pass's first GetFileInfo, per run
  std::vector<double> mean_us;   // the pass's mean, per run
  RequestCounts requests;        // of the last run (the same in every run)
  std::string first_title;
};

void WriteNamesOf99Tracks(uint32_t serial) {
  std::vector<std::pair<std::string, std::string>> keys = {
      {"Artist", "Bench Artist"}, {"Title", "Bench Album"}, {"NumTracks", std::to_string(kTracks)}};
  for (unsigned i = 0; i < kTracks; ++i) keys.push_back({std::to_string(i), "Song " + std::to_string(i + 1)});
  WriteLocalRecord(serial, keys);
}

// One playlist pass: GetFileInfo for every track, as a player fills its list.
void TimePass(PluginSession& session, PassFigures& figures) {
  session.drive.ResetCounts();
  double total = 0;
  for (unsigned track = 1; track <= kTracks; ++track) {
    std::string name = TrackName(track);
    double start = Now();
    std::string title = session.Title(name.c_str());
    double us = (Now() - start) * 1e6;
    total += us;
    if (track == 1) {
      figures.first_us.push_back(us);
      figures.first_title = title;
    }
  }
  figures.mean_us.push_back(total / kTracks);
  figures.requests = session.drive.Counts();
}

void PrintPass(const char* source, const char* pass, const PassFigures& figures) {
  Spread first = SpreadOf(figures.first_us);
  Spread mean = SpreadOf(figures.mean_us);
  std::printf("  %-16s %-4s %9.1f %9.1f  %-34s \"%s\"\n", source, pass, first.median, mean.median,
              RequestsByKind(figures.requests).c_str(), figures.first_title.c_str());
}

std::wstring WideTrackName(unsigned track) {
  std::string name = TrackName(track);
  return std::wstring(name.begin(), name.end());
}

// Microseconds per call of one export over the playlist, the mean of a few passes.
double MeanCallUs(const std::function<void(unsigned track)>& call) {
  constexpr int kPasses = 20;
  double start = Now();
  for (int pass = 0; pass < kPasses; ++pass)
    for (unsigned track = 1; track <= kTracks; ++track) call(track);
  return (Now() - start) * 1e6 / (kPasses * kTracks);
}

struct ExtendedInfoFigures {
  std::vector<double> title_w_us, title_a_us, length_w_us;
  std::string title_of_track_1;
};

// Warm calls: the titles have been asked for, so the disc is known and named.
void TimeExtendedInfo(PluginSession& session, ExtendedInfoFigures& figures) {
  FileInfoClient client(session.plugin.module);
  if (!client.Complete()) return;
  std::vector<std::wstring> wide(kTracks + 1);
  std::vector<std::string> narrow(kTracks + 1);
  for (unsigned track = 1; track <= kTracks; ++track) {
    wide[track] = WideTrackName(track);
    narrow[track] = TrackName(track);
  }
  wchar_t wide_value[1024];
  char value[1024];
  figures.title_w_us.push_back(
      MeanCallUs([&](unsigned t) { client.get_w(wide[t].c_str(), "title", wide_value, 1024); }));
  figures.title_a_us.push_back(MeanCallUs([&](unsigned t) { client.get_a(narrow[t].c_str(), "title", value, 1024); }));
  figures.length_w_us.push_back(
      MeanCallUs([&](unsigned t) { client.get_w(wide[t].c_str(), "length", wide_value, 1024); }));
  figures.title_of_track_1 = client.GetA(narrow[1].c_str(), "title").value_or("(none)");
}

void PrintExtendedInfo(const char* source, const ExtendedInfoFigures& figures) {
  std::printf("  %-16s %-26s %9.2f  \"%s\"\n", source, "W export, title", SpreadOf(figures.title_w_us).median,
              figures.title_of_track_1.c_str());
  std::printf("  %-16s %-26s %9.2f\n", source, "ANSI export, title", SpreadOf(figures.title_a_us).median);
  std::printf("  %-16s %-26s %9.2f\n", source, "W export, length", SpreadOf(figures.length_w_us).median);
}

void Titles(bool local_record, int runs, ExtendedInfoFigures& extended) {
  PassFigures cold, warm;
  for (int run = 0; run < runs; ++run) {
    if (local_record) WriteNamesOf99Tracks(kNamedSerial);
    PluginSession session;
    session.drive.InsertDisc(Make99TrackDisc(300, kNamedSerial));
    if (!session.Start({{"UseCDDB", "0"}, {"UseLocalCDDB", local_record ? "1" : "0"}})) {
      std::printf("  the plug-in did not load\n");
      break;
    }
    TimePass(session, cold);
    TimePass(session, warm);
    TimeExtendedInfo(session, extended);
  }
  if (local_record) ForgetLocalRecord(kNamedSerial);
  const char* source = local_record ? "cdplayer.ini" : "local db off";
  PrintPass(source, "cold", cold);
  PrintPass(source, "warm", warm);
}

// Connections the server has accepted on one port kind, from its "stats"
// answer ("ok cddbp=1 http=0 proxy=0"); -1 when it cannot be asked.
int Accepted(const CddbTestServer& server, const std::string& kind) {
  std::string stats = server.Control("stats");
  size_t at = stats.find(" " + kind + "=");
  if (at == std::string::npos) return -1;
  return std::atoi(stats.c_str() + at + kind.size() + 2);
}

bool WaitForAccepted(const CddbTestServer& server, const std::string& kind, int count) {
  for (DWORD waited = 0; Accepted(server, kind) < count; waited += 5) {
    if (waited >= kServerWaitMs) return false;
    Sleep(5);
  }
  return true;
}

struct HangFigures {
  std::vector<double> start_ms, waiting_info_ms, new_disc_ms, new_disc_info_ms, quit_ms;
  std::vector<std::string> problems;
};

// One run: the lookup hangs on the server, a new disc restarts it, and Quit
// ends it, each timed on the host's thread. reached(n): the server has seen
// the n-th lookup.
void HangRun(const SettingsList& settings, const std::function<bool(int)>& reached, uint32_t serial,
             HangFigures& figures) {
  for (uint32_t disc = serial; disc < serial + 3; ++disc) ForgetLocalRecord(disc);
  PluginSession session;
  session.drive.InsertDisc(Make99TrackDisc(300, serial));
  if (!session.Start(settings)) {
    figures.problems.push_back("the plug-in did not load");
    return;
  }
  double start = Now();
  session.Title("D:\\Track01.cda");
  figures.start_ms.push_back((Now() - start) * 1000.0);
  if (!reached(1)) figures.problems.push_back("the first lookup never reached the server");
  FileInfoClient client(session.plugin.module);
  wchar_t value[1024];
  start = Now();
  client.get_w(L"D:\\Track01.cda", "title", value, 1024);
  figures.waiting_info_ms.push_back((Now() - start) * 1000.0);

  session.drive.InsertDisc(Make99TrackDisc(300, serial + 1));
  start = Now();
  session.Title("D:\\Track01.cda");
  figures.new_disc_ms.push_back((Now() - start) * 1000.0);
  if (!reached(2)) figures.problems.push_back("the second lookup never reached the server");

  session.drive.InsertDisc(Make99TrackDisc(300, serial + 2));
  start = Now();
  client.get_w(L"D:\\Track01.cda", "title", value, 1024);
  figures.new_disc_info_ms.push_back((Now() - start) * 1000.0);
  if (!reached(3)) figures.problems.push_back("the third lookup never reached the server");

  start = Now();
  session.Quit();
  figures.quit_ms.push_back((Now() - start) * 1000.0);

  if (!session.bench.MessageBoxes().empty()) figures.problems.push_back("a message box was shown");
  session.Unload();
  if (!PluginSession::WaitForModuleGone(kModuleWaitMs)) figures.problems.push_back("a lookup thread kept the module");
  for (uint32_t disc = serial; disc < serial + 3; ++disc) ForgetLocalRecord(disc);
}

void PrintSpread(const char* protocol, const char* action, const std::vector<double>& ms) {
  Spread s = SpreadOf(ms);
  std::printf("  %-6s %-43s %8.2f %8.2f %8.2f\n", protocol, action, s.min, s.median, s.max);
}

void PrintHangFigures(const char* route, HangFigures& figures) {
  PrintSpread(route, "GetFileInfo that starts the lookup", figures.start_ms);
  PrintSpread(route, "extended info while the lookup waits", figures.waiting_info_ms);
  PrintSpread(route, "new disc -> GetFileInfo (drop + restart)", figures.new_disc_ms);
  PrintSpread(route, "new disc -> extended info (drop + restart)", figures.new_disc_info_ms);
  PrintSpread(route, "Quit with the lookup waiting", figures.quit_ms);
  std::sort(figures.problems.begin(), figures.problems.end());
  figures.problems.erase(std::unique(figures.problems.begin(), figures.problems.end()), figures.problems.end());
  for (const std::string& problem : figures.problems) std::printf("  %-6s note: %s\n", route, problem.c_str());
}

void HostThreadWhileTheServerHangs(int runs) {
  std::printf("host thread while the CDDB server hangs after accept (%d runs each)\n", runs);
  std::fflush(stdout);  // the server prints its ports as it starts
  CddbTestServer server;
  if (!server.Start("--fault hang")) {
    std::printf("  the CDDB test server did not start\n");
    return;
  }
  std::printf("  %-6s %-43s %8s %8s %8s\n", "route", "host call", "min ms", "med ms", "max ms");
  struct Route {
    const char* name;
    const char* protocol;
    const char* kind;
  };
  const Route routes[] = {{"native", "0", "cddbp"}, {"HTTP", "1", "http"}};
  uint32_t serial = kHangSerialBase;
  for (const Route& route : routes) {
    HangFigures figures;
    SettingsList settings = {{"UseCDDB", "1"},
                             {"UseLocalCDDB", "1"},
                             {"Protocol", route.protocol},
                             {"CDDBAddress", "127.0.0.1:" + std::to_string(server.Port(route.kind))}};
    for (int run = 0; run < runs; ++run, serial += 3) {
      server.Control("clear");
      HangRun(settings, [&](int n) { return WaitForAccepted(server, route.kind, n); }, serial, figures);
    }
    PrintHangFigures(route.name, figures);
  }
  server.Stop();
}

// Requests the MusicBrainz stand-in has had, from its "stats" answer.
int MusicBrainzRequests(const MusicBrainzTestServer& server) {
  std::string stats = server.Control("stats");
  size_t at = stats.find(" requests=");
  return at == std::string::npos ? -1 : std::atoi(stats.c_str() + at + 10);
}

void HostThreadWhileMusicBrainzHangs(int runs) {
  std::printf("host thread while the MusicBrainz service hangs after the request (%d runs)\n", runs);
  std::fflush(stdout);
  MusicBrainzTestServer server;
  if (!server.Start("--fault hang")) {
    std::printf("  the MusicBrainz stand-in did not start\n");
    return;
  }
  HangFigures figures;
  SettingsList settings = {{"UseMusicBrainz", "1"}, {"UseLocalCDDB", "1"}, {"MusicBrainzAddress", server.Address()}};
  auto reached = [&](int n) {
    for (DWORD waited = 0; MusicBrainzRequests(server) < n; waited += 5) {
      if (waited >= kServerWaitMs) return false;
      Sleep(5);
    }
    return true;
  };
  for (int run = 0; run < runs; ++run) {
    server.Control("clear");
    HangRun(settings, reached, kHangSerialBase + 0x100 + 3 * run, figures);
  }
  PrintHangFigures("MB", figures);
  server.Stop();
}

}  // namespace

int main(int argc, char** argv) {
  int code;
  if (!RunFromScratchCopy(code)) return code;
  bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  int title_runs = smoke ? 1 : 5;
  int hang_runs = smoke ? 2 : 7;

  std::printf("titles, %u-track disc, GetFileInfo for every track, drive D with its default interface\n",
              kTracks);
  std::printf("(first: the pass's first call; mean: over its %u calls; median of %d run%s;\n", kTracks, title_runs,
              title_runs == 1 ? "" : "s");
  std::printf(" requests per pass as the virtual drive counted them)\n");
  std::printf("  %-16s %-4s %9s %9s  %-34s %s\n", "names", "pass", "first us", "mean us", "device requests",
              "title of track 1");
  ExtendedInfoFigures unnamed, named;
  Titles(false, title_runs, unnamed);
  Titles(true, title_runs, named);

  std::printf("extended file info, warm calls over the same playlist (us per call, median of %d run%s)\n",
              title_runs, title_runs == 1 ? "" : "s");
  PrintExtendedInfo("local db off", unnamed);
  PrintExtendedInfo("cdplayer.ini", named);

  HostThreadWhileTheServerHangs(hang_runs);
  HostThreadWhileMusicBrainzHangs(hang_runs);
  return 0;
}
