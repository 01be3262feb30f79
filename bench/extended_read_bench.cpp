// Figures of the extended read through the shipped DLL against the bench's
// virtual drive, per interface, as a converter or ripper reads a track on a
// thread of its own:
//  - ten minutes of audio through getData with a drive that answers at once
//    from sectors computed before timing: sectors per second and the reading
//    thread's CPU time per sector (the bench's drive included), every byte
//    checked against the disc;
//  - heap allocations the plug-in makes per getData call.
// Secure reading's figures are secure_read_bench's.
// Run: scripts/wine-run build/win32/bin/extended_read_bench.exe [--smoke]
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
#include "every_interface.h"
#include "sector_pattern.h"
#include "win32/allocation_counter.h"
#include "win32/extended_read_client.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy.h"

namespace {

constexpr uint32_t kSector = 2352;
constexpr uint32_t kSectorsPerMinute = 4500;

using PatternTable = std::shared_ptr<const std::vector<uint8_t>>;

struct ReadFigures {
  bool complete = false;
  uint64_t bytes = 0;
  uint64_t faults = 0;  // pieces unlike the disc
  uint64_t calls = 0;
  uint64_t allocations = 0;
  double seconds = 0;
  double cpu_seconds = 0;
};

// Reads the whole track through one handle in pieces of piece bytes on a
// thread of its own (the allocation counter counts threads other than the
// one that made it), timing the reads alone.
ReadFigures ReadTrack(const ExtendedReadClient& client, AllocationCounter& counter, const PatternTable& table,
                      size_t piece) {
  ReadFigures figures;
  intptr_t handle = client.open("D:\\Track01.cda", nullptr, nullptr, nullptr, nullptr);
  if (!handle) return figures;
  std::thread reader([&] {
    std::vector<char> chunk(piece);
    double cpu = ThreadCpuSeconds(GetCurrentThread());
    counter.Reset();
    double start = Now();
    size_t got;
    while ((got = client.getData(handle, chunk.data(), chunk.size(), nullptr)) != 0 && got != kExtendedReadError) {
      if (figures.bytes + got > table->size() || std::memcmp(chunk.data(), table->data() + figures.bytes, got) != 0)
        ++figures.faults;
      figures.bytes += got;
      ++figures.calls;
    }
    figures.seconds = Now() - start;
    figures.allocations = counter.OnOtherThreads();
    figures.cpu_seconds = ThreadCpuSeconds(GetCurrentThread()) - cpu;
    figures.complete = got == 0;
  });
  reader.join();
  client.close(handle);
  return figures;
}

// The track is read several times: the system counts thread times in steps
// of 10 ms.
// Sectors per second of the run; 0 when it did not complete.
double ExtractionRate(uint8_t interface_value, uint32_t sectors, int buffer_size, size_t piece, int reads,
                      const PatternTable& table) {
  const char* name = InterfaceNames[interface_value];
  PluginSession s;
  s.host_options.keep_pcm = false;
  DiscModel disc = MakeAudioDisc({sectors});
  disc.pattern_table = table;
  s.drive.InsertDisc(std::move(disc));
  SettingsList settings = DriveSettings(interface_value, buffer_size);
  if (!s.Start(settings)) {
    std::printf("  %-5s: the plug-in did not load\n", name);
    return 0;
  }
  ExtendedReadClient client(s.plugin.module);
  AllocationCounter counter(s.plugin.module);
  double seconds = 0, cpu = 0;
  uint64_t calls = 0, allocations = 0;
  for (int i = 0; i < reads; ++i) {
    ReadFigures figures = ReadTrack(client, counter, table, piece);
    if (!figures.complete || figures.bytes != uint64_t{sectors} * kSector || figures.faults != 0) {
      std::printf("  %-5s: the read did not complete (%llu bytes, %llu pieces unlike the disc)\n", name,
                  static_cast<unsigned long long>(figures.bytes), static_cast<unsigned long long>(figures.faults));
      return 0;
    }
    seconds += figures.seconds;
    cpu += figures.cpu_seconds;
    calls += figures.calls;
    allocations += figures.allocations;
  }
  double total = static_cast<double>(sectors) * reads;
  std::printf("  %-5s buffer %3d, %6zu-byte pieces, %8.0f sectors/s = %6.1f x real time; CPU %5.2f us per sector; ",
              name, buffer_size, piece, total / seconds, total / seconds / 75.0, cpu * 1e6 / total);
  if (counter.Active())
    std::printf("%.3f allocations per getData (%llu calls)\n", static_cast<double>(allocations) / static_cast<double>(calls),
                static_cast<unsigned long long>(calls));
  else
    std::printf("allocations uncounted\n");
  return total / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int code;
  if (!RunFromScratchCopy(code)) return code;
  bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  uint32_t sectors = smoke ? 300 : 10 * kSectorsPerMinute;
  int reads = smoke ? 1 : 5;
  // Computed before any timing: the pattern's arithmetic costs far more per
  // sector than the plug-in's read.
  auto table = std::make_shared<const std::vector<uint8_t>>(ExpectedSectors(sectors));

  std::printf("extended read, %u sectors (%.1f minutes) %s, instant drive, on the caller's thread:\n", sectors,
              static_cast<double>(sectors) / kSectorsPerMinute, smoke ? "once" : "five times");
  std::printf("  (the thread's CPU time includes the bench's drive it calls)\n");
  for (uint8_t interface_value : kEveryInterface) ExtractionRate(interface_value, sectors, 24, 8192, reads, table);
  ExtractionRate(kInterfaceSpti, sectors, 24, 16 * kSector, reads, table);
  ExtractionRate(kInterfaceSpti, sectors, 1, 8192, reads, table);
  ExtractionRate(kInterfaceSpti, sectors, 128, 8192, reads, table);

  return 0;
}
