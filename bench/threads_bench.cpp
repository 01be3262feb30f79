// Figures of the exports called from several threads at once, through the
// shipped DLL against the bench's virtual drive and the recording host:
//  - a warm extended-info call (a track's title, the disc named from
//    cdplayer.ini) and a warm title call: time per call on one thread, and
//    per call with four threads calling at once;
//  - a title call on the host's thread while three workers each run an
//    extended read of whole tracks from a slow drive (every read request
//    takes kSlowReadMs): its worst wait over 1,000 calls, beside the time of
//    one read request;
//  - the shared-state stress on each interface: the
//    disc swapped every 300 ms while the host's thread plays, stops and asks
//    titles and workers ask every field and rip whole tracks.
// Run: scripts/wine-run build/win32/bin/threads_bench.exe [--smoke | --warm]
// (--smoke: short runs, only to prove that the benchmark still runs; --warm:
// the warm extended-info figures alone.)
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_figures.h"
#include "config/read_options.h"
#include "disc_model.h"
#include "every_interface.h"
#include "win32/extended_read_client.h"
#include "win32/file_info_client.h"
#include "win32/local_disc_db.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy.h"
#include "win32/shared_state_stress.h"

namespace {

constexpr uint32_t kSerial = 0xBE7D0001;  // this program's own disc in cdplayer.ini
constexpr unsigned kSlowReadMs = 20;
constexpr size_t kHostBuffer = 1024;       // a host's field buffer, in characters
constexpr size_t kHostTitleBuffer = 2048;  // a host's title buffer

std::string Key(const char* prefix) { return std::string(prefix) + "D:\\"; }

SettingsList Settings(uint8_t interface_number) {
  return {{"UseCDDB", "0"},
          {"UseLocalCDDB", "1"},
          {Key("InterfaceOf"), std::to_string(interface_number)},
          {Key("BufferSizeOf"), "16"},
          {Key("DeviceNumberOf"), "0"}};
}

// Microseconds per call of call(), with `threads` threads calling at once,
// each `calls` times.
template <typename Call>
double MicrosecondsPerCall(unsigned threads, unsigned calls, const Call& call) {
  std::atomic<unsigned> ready{0};
  std::atomic<bool> go{false};
  std::vector<double> seconds(threads);
  std::vector<std::thread> callers;
  for (unsigned t = 0; t < threads; ++t) {
    callers.emplace_back([&, t] {
      ++ready;
      while (!go) Sleep(0);
      const double start = Now();
      for (unsigned i = 0; i < calls; ++i) call();
      seconds[t] = Now() - start;
    });
  }
  while (ready != threads) Sleep(1);
  go = true;
  for (std::thread& caller : callers) caller.join();
  double total = 0;
  for (double s : seconds) total += s;
  return total / threads / calls * 1e6;
}

// The warm answers, checked before and after they are timed: the guarded
// client's field and the recording host's title.
bool AnswersAreTheDiscs(PluginSession& session) {
  FileInfoClient client(session.plugin.module);
  return client.GetW(L"D:\\Track02.cda", "title") == std::wstring(L"Two") && client.overruns == 0 &&
         session.Title("D:\\Track02.cda") == "Artist - Two";
}

void PrintWarmFields(bool smoke) {
  PluginSession session;
  session.drive.InsertDisc(MakeAudioDisc({3000, 3000, 3000}, kSerial));
  WriteLocalRecord(kSerial, {{"Artist", "Artist"}, {"Title", "Album"}, {"NumTracks", "3"}, {"1", "Two"}});
  if (!session.Start(Settings(kInterfaceSpti))) {
    std::printf("warm extended info: the session did not start\n");
    return;
  }
  const unsigned calls = smoke ? 200 : 20000;
  if (!AnswersAreTheDiscs(session)) std::printf("  (an answer is not the disc's)\n");  // probed, described, named
  // Timed as a host makes the calls, into buffers of its own.
  const TGetExtendedFileInfoW get_field = FileInfoClient(session.plugin.module).get_w;
  auto field = [get_field] {
    wchar_t value[kHostBuffer];
    get_field(L"D:\\Track02.cda", "title", value, kHostBuffer);
  };
  auto title = [&session] {
    char line[kHostTitleBuffer];
    int length_ms = 0;
    session.plugin.record->GetFileInfo("D:\\Track02.cda", line, &length_ms);
  };
  std::printf("warm extended-info call (title), per call:\n");
  std::printf("  one thread:          %.2f us\n", MicrosecondsPerCall(1, calls, field));
  std::printf("  four threads at once: %.2f us\n", MicrosecondsPerCall(4, calls, field));
  std::printf("warm title call (GetFileInfo), per call:\n");
  std::printf("  one thread:          %.2f us\n", MicrosecondsPerCall(1, calls, title));
  std::printf("  four threads at once: %.2f us\n", MicrosecondsPerCall(4, calls, title));
  if (!AnswersAreTheDiscs(session)) std::printf("  (an answer is not the disc's)\n");
  session.Quit();
  ForgetLocalRecord(kSerial);
}

void PrintTitleWaitBesideReads(bool smoke) {
  PluginSession session;
  session.drive.InsertDisc(MakeAudioDisc({4500, 4500, 4500, 4500}, kSerial + 1));
  session.drive.AddFault(Fault::Delay(RequestKind::ReadCd, kSlowReadMs).Repeating());
  if (!session.Start(Settings(kInterfaceSpti))) {
    std::printf("title beside extended reads: the session did not start\n");
    return;
  }
  session.Title("D:\\Track01.cda");  // the disc probed once
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (unsigned r = 0; r < 3; ++r) {
    readers.emplace_back([&, r] {
      ExtendedReadClient client(session.plugin.module);
      const std::string name = "D:\\Track0" + std::to_string(2 + r) + ".cda";
      while (!stop) {
        intptr_t handle = client.open(name.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (!handle) break;
        int killswitch = 0;
        std::vector<uint8_t> pcm;
        client.ReadToEnd(handle, 8192, [&](const uint8_t*, size_t) { killswitch = stop ? 1 : 0; }, &killswitch);
        client.close(handle);
      }
    });
  }
  Sleep(200);  // the reads are under way
  const unsigned calls = smoke ? 50 : 1000;
  double worst = 0, total = 0;
  for (unsigned i = 0; i < calls; ++i) {
    const double start = Now();
    session.Title("D:\\Track01.cda");
    const double waited = Now() - start;
    worst = std::max(worst, waited);
    total += waited;
  }
  stop = true;
  for (std::thread& reader : readers) reader.join();
  std::printf("title call on the host's thread while three extended reads run (a read request takes %u ms):\n",
              kSlowReadMs);
  std::printf("  worst of %u calls: %.3f ms, mean %.3f ms\n", calls, worst * 1e3, total / calls * 1e3);
  session.Quit();
}

void PrintStress(bool smoke) {
  const unsigned run_ms = smoke ? 1500 : 60000;
  std::printf("shared-state stress, %u s per interface, disc swapped every 300 ms, 3 field workers, 2 rippers:\n",
              run_ms / 1000);
  for (uint8_t interface_number : kEveryInterface) {
    StressCounts c = RunSharedStateStress(interface_number, run_ms, 300, 3, 2);
    std::printf("  %-5s swaps %llu, plays %llu, titles %llu (%llu named), fields %llu, whole rips %llu, "
                "rips ended by -1 %llu; wrong answers %llu, mixed rips %llu, hung workers %llu%s%s\n",
                InterfaceNames[interface_number], (unsigned long long)c.swaps, (unsigned long long)c.plays,
                (unsigned long long)c.titles, (unsigned long long)c.titles_named, (unsigned long long)c.fields,
                (unsigned long long)c.rips, (unsigned long long)c.rips_ended, (unsigned long long)c.wrong_answers,
                (unsigned long long)c.mixed_rips, (unsigned long long)c.hung_workers,
                c.first_fault.empty() ? "" : "; first: ", c.first_fault.c_str());
    if (c.hung_workers != 0) return;  // the module cannot go while they are in it
  }
}

}  // namespace

int main(int argc, char** argv) {
  int code;
  if (!RunFromScratchCopy(code)) return code;
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  const bool warm_only = argc > 1 && std::strcmp(argv[1], "--warm") == 0;
  PrintWarmFields(smoke);
  if (warm_only) return 0;
  PrintTitleWaitBesideReads(smoke);
  PrintStress(smoke);
  return 0;
}
