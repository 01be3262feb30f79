// Figures of secure reading through the shipped DLL against the bench's
// virtual drive, as a ripper reads a track on a thread of its own:
//  - ten minutes of audio from a clean disc: today's read, the secure read
//    with C2 pointers and the secure read that compares two reads of every
//    sector, their times and the time of each beside today's;
//  - the same disc with 50 sectors that read wrong once, without an error:
//    how many came out right, and the time;
//  - the clean disc again on a drive whose every read takes 8 ms;
//  - the reading thread's CPU time per sector in each (the bench's drive
//    included), and the comparison of two reads of a sector on its own.
// Each figure is the fastest of five rips.
// Run: scripts/wine-run build/win32/bin/secure_read_bench.exe [--smoke]
// (--smoke: tiny sizes, only to prove that the benchmark still runs.)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_drive_settings.h"
#include "bench_figures.h"
#include "config/read_options.h"
#include "device/interfaces.h"
#include "playback/sector_agreement.h"
#include "sector_pattern.h"
#include "win32/extended_read_client.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy.h"

namespace {

constexpr uint32_t kSector = 2352;
constexpr uint32_t kSectorsPerMinute = 4500;
constexpr size_t kPiece = 8192;

using PatternTable = std::shared_ptr<const std::vector<uint8_t>>;

struct RipFigures {
  bool complete = false;
  uint64_t sectors_wrong = 0;  // sectors unlike the disc
  double seconds = 0;
  double cpu_seconds = 0;
};

struct Mode {
  const char* name;
  uint8_t interface_value;
  bool secure;
  C2Pointers c2;
};

RipFigures RipOnce(const Mode& mode, uint32_t sectors, const PatternTable& table, const ReadFlaws& flaws) {
  RipFigures figures;
  PluginSession s;
  s.host_options.keep_pcm = false;
  DiscModel disc = MakeAudioDisc({sectors});
  disc.pattern_table = table;
  s.drive.InsertDisc(std::move(disc));
  ReadFlaws drive_flaws = flaws;
  drive_flaws.c2 = mode.c2;
  s.drive.SetReadFlaws(drive_flaws);
  SettingsList settings = DriveSettings(mode.interface_value, 24);
  settings.push_back({"SecureReadOfD:\\", mode.secure ? "1" : "0"});
  if (!s.Start(settings)) return figures;
  ExtendedReadClient client(s.plugin.module);
  std::thread reader([&] {
    std::vector<uint8_t> pcm;
    pcm.reserve(size_t{sectors} * kSector);
    double cpu = ThreadCpuSeconds(GetCurrentThread());
    double start = Now();
    intptr_t handle = client.open("D:\\Track01.cda", nullptr, nullptr, nullptr, nullptr);
    if (!handle) return;
    size_t last = client.ReadToEnd(handle, kPiece, pcm);
    client.close(handle);
    figures.seconds = Now() - start;
    figures.cpu_seconds = ThreadCpuSeconds(GetCurrentThread()) - cpu;
    figures.complete = last == 0 && pcm.size() == table->size();
    for (size_t at = 0; at + kSector <= pcm.size() && at + kSector <= table->size(); at += kSector)
      if (std::memcmp(pcm.data() + at, table->data() + at, kSector) != 0) ++figures.sectors_wrong;
  });
  reader.join();
  return figures;
}

int g_repeats = 5;

// The fastest of a few rips: the system's timer and Wine's scheduling vary
// more than the read does.
RipFigures Rip(const Mode& mode, uint32_t sectors, const PatternTable& table, const ReadFlaws& flaws) {
  RipFigures best = RipOnce(mode, sectors, table, flaws);
  for (int i = 1; i < g_repeats; ++i) {
    RipFigures next = RipOnce(mode, sectors, table, flaws);
    if (next.seconds < best.seconds) best = next;
  }
  return best;
}

// One line of figures; today: the time of today's read to compare with
// (0: this is today's read, and its time is returned for the lines after).
double Row(const Mode& mode, uint32_t sectors, const PatternTable& table, const ReadFlaws& flaws, double today) {
  RipFigures f = Rip(mode, sectors, table, flaws);
  if (today == 0) today = f.seconds;
  if (!f.complete && f.sectors_wrong == 0) {
    std::printf("  %-34s: the rip did not complete\n", mode.name);
    return today;
  }
  std::printf("  %-34s: %6.2f s", mode.name, f.seconds);
  if (today > 0) std::printf(" = %4.2f x today's", f.seconds / today);
  std::printf("; CPU %5.2f us per sector; %llu sector(s) unlike the disc%s\n", f.cpu_seconds * 1e6 / sectors,
              static_cast<unsigned long long>(f.sectors_wrong), f.complete ? "" : " (rip failed)");
  return today;
}

}  // namespace

int main(int argc, char** argv) {
  int code;
  if (!RunFromScratchCopy(code)) return code;
  bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  uint32_t sectors = smoke ? 300 : 10 * kSectorsPerMinute;
  g_repeats = smoke ? 1 : 5;
  auto table = std::make_shared<const std::vector<uint8_t>>(ExpectedSectors(sectors));

  const Mode today{"today's read (SPTI)", kInterfaceSpti, false, C2Pointers::Flag};
  const Mode with_c2{"secure, C2 pointers (SPTI)", kInterfaceSpti, true, C2Pointers::Flag};
  const Mode compared{"secure, no C2: compared (SPTI)", kInterfaceSpti, true, C2Pointers::None};
  const Mode win32_today{"today's read (Win32)", kInterfaceCdrom, false, C2Pointers::Flag};
  const Mode win32_secure{"secure (Win32: no C2, compared)", kInterfaceCdrom, true, C2Pointers::Flag};

  std::printf("secure reading, %u sectors (%.1f minutes), instant drive, 24-sector reads, the fastest of %d rips\n"
              "(open included: a secure read asks the drive about C2 and its cache at its first open):\n",
              sectors, static_cast<double>(sectors) / kSectorsPerMinute, g_repeats);
  std::printf("clean disc:\n");
  ReadFlaws clean;
  double base = Row(today, sectors, table, clean, 0);
  Row(with_c2, sectors, table, clean, base);
  Row(compared, sectors, table, clean, base);
  double win32_base = Row(win32_today, sectors, table, clean, 0);
  Row(win32_secure, sectors, table, clean, win32_base);

  // 50 sectors spread over the track, each read wrong the first time.
  ReadFlaws scratched;
  const uint32_t count = smoke ? 5 : 50;
  for (uint32_t i = 0; i < count; ++i) scratched.wrong_once.insert(sectors / (count + 1) * (i + 1) + 7);
  std::printf("%u sectors read wrong once, without an error:\n", count);
  Row(today, sectors, table, scratched, base);
  Row(with_c2, sectors, table, scratched, base);
  Row(compared, sectors, table, scratched, base);
  Row(win32_secure, sectors, table, scratched, win32_base);

  // The comparison alone, as a compared rip makes it for every sector: the
  // second read against the first pass's copy, on this thread.
  {
    std::vector<uint8_t> again(*table);
    const int passes = smoke ? 1 : 20;
    uint64_t alike = 0;
    double cpu = ThreadCpuSeconds(GetCurrentThread());
    double start = Now();
    for (int pass = 0; pass < passes; ++pass)
      for (size_t at = 0; at + kSector <= again.size(); at += kSector)
        alike += SameSamples(table->data() + at, again.data() + at) ? 1 : 0;
    double compares = static_cast<double>(passes) * sectors;
    std::printf("the comparison of two reads of a sector: %.3f us (CPU %.3f us) per sector, %llu of %.0f alike\n",
                (Now() - start) * 1e6 / compares, (ThreadCpuSeconds(GetCurrentThread()) - cpu) * 1e6 / compares,
                static_cast<unsigned long long>(alike), compares);
  }

  // A drive whose reads take time, as a real one's do: the figures then
  // count requests, not the bench's copying of bytes.
  ReadFlaws slow;
  slow.disc_read_ms = smoke ? 1 : 8;
  g_repeats = 1;
  std::printf("clean disc, every read taking %u ms (24 sectors at about 40x), one rip each:\n", slow.disc_read_ms);
  double slow_base = Row(today, sectors, table, slow, 0);
  Row(with_c2, sectors, table, slow, slow_base);
  Row(compared, sectors, table, slow, slow_base);
  return 0;
}
