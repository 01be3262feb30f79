// Figures of a host that loads and unloads the shipped DLL again and again (a
// plug-in list, a preferences page, a player started anew): cycles of
// LoadLibrary -> Init -> GetFileInfo -> Quit -> FreeLibrary, and per cycle
// what the process keeps afterwards: open handles, TLS indexes and committed
// private memory. Modes: a bare LoadLibrary -> FreeLibrary, as a host that
// only reads the module record; no lookup; a CDDB lookup, and a MusicBrainz lookup,
// still waiting on a server that never answers when the host unloads, so
// that the lookup thread drops the last reference and the module goes on that
// thread; and a cover fetch, the disc named by MusicBrainz and its front cover
// still on its way from a Cover Art Archive that answers slowly (at most 100
// cycles: each waits out the one-a-second pacing twice); each with the
// bench's ASPI manager and without one.
// Run: scripts/wine-run build/win32/bin/unload_bench.exe [--cycles N] [--smoke]
// (--smoke: a few cycles, only to prove that the benchmark still runs.)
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
#include "shared_data.h"
#include "win32/cddb_test_server.h"
#include "win32/cover_art_test_server.h"
#include "win32/musicbrainz_test_server.h"
#include "win32/plugin_loader.h"
#include "win32/plugin_session.h"
#include "win32/process_resources.h"
#include "win32/scratch_copy.h"

namespace {

constexpr DWORD kServerWaitMs = 10000;
constexpr DWORD kModuleWaitMs = 20000;
// Cycles before the first count: Wine sets up what a process keeps anyway.
constexpr int kWarmUpCycles = 20;
constexpr int kSmokeCycles = 2;
// Time for the leftovers of the cycles just run that are not the module's to
// go (sockets the system closes once the server has let go) before a count.
constexpr DWORD kSettleMs = 500;
constexpr int kCoverFetchCycles = 100;

// A lookup source the unload meets in flight: its settings, whether the
// server has seen the n-th lookup of the mode, and what lets the server's
// side of a cancelled lookup go.
struct Lookup {
  const char* name;
  SettingsList settings;
  std::function<bool(int)> reached;  // empty: no lookup
  std::function<void()> release;     // empty: nothing to let go
  DiscModel disc = MakeAudioDisc({1500, 1875}, 0xC7C10001);
  int max_cycles = 0;                 // 0: as many as the other modes
};

int StatsNumber(const std::string& stats, const std::string& name) {
  size_t at = stats.find(" " + name + "=");
  return at == std::string::npos ? -1 : std::atoi(stats.c_str() + at + name.size() + 2);
}

bool WaitUntil(const std::function<bool()>& done) {
  for (DWORD waited = 0; !done(); waited += 2) {
    if (waited >= kServerWaitMs) return false;
    Sleep(2);
  }
  return true;
}

struct ModeFigures {
  int cycles = 0;
  double handles = 0, tls = 0, kib = 0, ms = 0;  // per cycle
  std::vector<std::string> problems;
};

void Note(ModeFigures& figures, const std::string& problem) {
  for (const std::string& known : figures.problems)
    if (known == problem) return;
  figures.problems.push_back(problem);
}

// One cycle, false when the mode cannot go on.
using CycleFunction = std::function<bool(ModeFigures&)>;

bool LoadOnlyCycle(ModeFigures& figures) {
  LoadedPlugin plugin = LoadPlugin();
  if (!plugin.record) {
    Note(figures, "the plug-in did not load");
    return false;
  }
  UnloadPlugin(plugin);
  return true;
}

// lookups counts the lookups the server has seen in this mode.
bool SessionCycle(const Lookup& lookup, bool aspi, int& lookups, ModeFigures& figures) {
  PluginSession session;
  session.drive.InsertDisc(lookup.disc);
  AspiSetup setup;
  setup.library = aspi ? AspiLibrary::StandIn : AspiLibrary::Missing;
  session.bench.SetAspi(setup);
  if (!session.Start(lookup.settings)) {
    Note(figures, "the plug-in did not load");
    return false;
  }
  session.Title("D:\\Track01.cda");
  if (lookup.reached && !lookup.reached(++lookups)) Note(figures, "a lookup never reached the server");
  session.Unload();
  if (!PluginSession::WaitForModuleGone(kModuleWaitMs)) {
    Note(figures, "the module stayed loaded");
    return false;
  }
  if (lookup.release) lookup.release();
  return true;
}

ModeFigures RunMode(const CycleFunction& cycle, int warm_up, int cycles) {
  ModeFigures figures;
  for (int i = 0; i < warm_up; ++i)
    if (!cycle(figures)) return figures;
  Sleep(kSettleMs);
  const unsigned handles = OpenHandleCount();
  const unsigned free_tls = FreeTlsIndexes();
  const size_t memory = CommittedPrivateBytes();
  const double start = Now();
  for (int i = 0; i < cycles; ++i) {
    if (!cycle(figures)) break;
    ++figures.cycles;
  }
  if (figures.cycles == 0) return figures;
  Sleep(kSettleMs);
  const double n = figures.cycles;
  figures.ms = (Now() - start) * 1000.0 / n;
  figures.handles = (static_cast<double>(OpenHandleCount()) - handles) / n;
  figures.tls = (static_cast<double>(free_tls) - FreeTlsIndexes()) / n;
  figures.kib = (static_cast<double>(CommittedPrivateBytes()) - static_cast<double>(memory)) / 1024.0 / n;
  return figures;
}

void PrintMode(const char* lookup, const char* aspi, const ModeFigures& f) {
  std::printf("  %-12s %-8s %6d %9.3f %9.3f %9.2f %8.1f\n", lookup, aspi, f.cycles, f.handles, f.tls, f.kib,
              f.ms);
  for (const std::string& problem : f.problems) std::printf("  %-12s note: %s\n", lookup, problem.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int code;
  if (!RunFromScratchCopy(code)) return code;
  int cycles = 2000;
  int warm_up = kWarmUpCycles;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) cycles = warm_up = kSmokeCycles;
    if (std::strcmp(argv[i], "--cycles") == 0 && i + 1 < argc) cycles = std::atoi(argv[++i]);
  }

  CddbTestServer cddb;
  MusicBrainzTestServer musicbrainz;
  MusicBrainzTestServer naming;  // names the disc the cover fetch is for
  CoverArtTestServer covers;
  if (!cddb.Start("--fault hang") || !musicbrainz.Start("--fault hang") || !naming.Start() ||
      !covers.Start("--fault slow")) {
    std::printf("a server stand-in did not start\n");
    return 1;
  }
  std::vector<Lookup> lookups = {
      {"none", {{"UseCDDB", "0"}, {"UseLocalCDDB", "0"}}, nullptr, nullptr},
      {"CDDB",
       {{"UseCDDB", "1"}, {"UseLocalCDDB", "0"}, {"Protocol", "0"},
        {"CDDBAddress", "127.0.0.1:" + std::to_string(cddb.Port("cddbp"))}},
       [&](int n) { return WaitUntil([&] { return StatsNumber(cddb.Control("stats"), "cddbp") >= n; }); },
       nullptr},
      {"MusicBrainz",
       {{"UseCDDB", "0"}, {"UseLocalCDDB", "0"}, {"UseMusicBrainz", "1"},
        {"MusicBrainzAddress", musicbrainz.Address()}},
       [&](int n) {
         return WaitUntil([&] { return StatsNumber(musicbrainz.Control("stats"), "requests") >= n; });
       },
       // Wine's WinHTTP keeps waiting in a receive after its request was
       // closed, until the server ends the connection or 30 s pass; without
       // this the receives of earlier cycles pile up as threads and sockets.
       [&] { musicbrainz.Control("release"); }},
  };
  // The stand-in names discs from the shared answers only.
  if (!SharedDataDir().empty()) {
    Lookup fetch{"cover fetch",
                 {{"UseCDDB", "0"}, {"UseLocalCDDB", "0"}, {"UseMusicBrainz", "1"},
                  {"MusicBrainzAddress", naming.Address()}, {"CoverArtAddress", covers.Address()}},
                 [&](int n) { return WaitUntil([&] { return StatsNumber(covers.Control("stats"), "requests") >= n; }); },
                 [&] { covers.Control("release"); }};
    fetch.disc = MakeDiscFromOffsets({150, 20000, 40000}, 60000, 0xC7C10002).value_or(DiscModel{});
    fetch.max_cycles = kCoverFetchCycles;
    lookups.push_back(fetch);
  } else {
    std::printf("(no cover fetch mode: the shared data is absent, so MusicBrainz names no disc)\n");
  }

  std::printf("what each cycle of load -> Init -> GetFileInfo -> Quit -> FreeLibrary leaves behind\n");
  std::printf("(%d cycles per mode after %d to warm up; lookup: in flight at the unload)\n", cycles,
              warm_up);
  std::printf("  %-12s %-8s %6s %9s %9s %9s %8s\n", "lookup", "ASPI", "cycles", "handles", "TLS", "KiB",
              "ms");
  PrintMode("load only", "-", RunMode(LoadOnlyCycle, warm_up, cycles));
  for (const Lookup& lookup : lookups) {
    for (bool aspi : {false, true}) {
      cddb.Control("clear");
      musicbrainz.Control("clear");
      covers.Control("clear");
      int seen = 0;
      auto cycle = [&](ModeFigures& figures) { return SessionCycle(lookup, aspi, seen, figures); };
      const int mode_cycles = lookup.max_cycles ? std::min(cycles, lookup.max_cycles) : cycles;
      const int mode_warm_up = lookup.max_cycles ? std::min(warm_up, 5) : warm_up;
      PrintMode(lookup.name, aspi ? "stand-in" : "missing", RunMode(cycle, mode_warm_up, mode_cycles));
    }
  }
  cddb.Stop();
  musicbrainz.Stop();
  naming.Stop();
  covers.Stop();
  return 0;
}
