// Figures of playback through the shipped DLL against the bench's virtual
// drive and the recording host, per interface:
//  - extraction rate through Play -> reader -> output with a drive that answers
//    at once from sectors computed before timing and an output that takes
//    everything: sectors per second and the reader thread's CPU time per
//    sector, every sample checked against the disc;
//  - Stop latency while the reader waits for room in a real-time output;
//  - seek latency: from SetOutputTime to the first sample of the new position
//    (which the reader must have read by then);
//  - heap allocations the reader makes, for a short and a ten times longer track;
//  - the de-emphasis filter's cost per sample, by itself, in the sector-sized
//    calls the reader makes for a pre-emphasised track.
// Run: scripts/wine-run build/win32/bin/playback_bench.exe [--smoke]
// (--smoke: tiny sizes, only to prove that the benchmark still runs.)
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio_response.h"
#include "bench_drive_settings.h"
#include "bench_figures.h"
#include "config/read_options.h"
#include "every_interface.h"
#include "playback/deemphasis.h"
#include "sector_pattern.h"
#include "win32/allocation_counter.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy.h"

namespace {

constexpr uint32_t kSector = 2352;
constexpr uint32_t kSectorsPerMinute = 4500;
constexpr DWORD kWaitMs = 600000;

using PatternTable = std::shared_ptr<const std::vector<uint8_t>>;

// One audio track of the given length whose sectors the drive copies from the table.
DiscModel TableDisc(uint32_t sectors, const PatternTable& table) {
  DiscModel disc = MakeAudioDisc({sectors});
  disc.pattern_table = table;
  return disc;
}

// Compares the stream with the disc's sectors from LBA 0 on, as it arrives
// (a memcmp against the table per write), and takes the CPU time of the
// thread that writes, the plug-in's reader, at the last byte of the track:
// the system keeps no times of a thread that has ended.
class CheckingSink : public PcmSink {
 public:
  CheckingSink(const PatternTable& table, uint64_t track_bytes) : table_(table), track_bytes_(track_bytes) {}
  void OnOpen() override { bytes_ = 0; }
  void OnWrite(const uint8_t* data, uint32_t length) override {
    if (bytes_ + length > track_bytes_ || std::memcmp(data, table_->data() + bytes_, length) != 0) ++faults_;
    bytes_ += length;
    if (bytes_ == track_bytes_) reader_cpu_seconds_ = reader_cpu_seconds_ + ThreadCpuSeconds(GetCurrentThread());
  }
  uint64_t Bytes() const { return bytes_; }
  uint64_t Faults() const { return faults_; }
  double ReaderCpuSeconds() const { return reader_cpu_seconds_; }

 private:
  PatternTable table_;
  uint64_t track_bytes_;
  std::atomic<uint64_t> bytes_{0};
  std::atomic<uint64_t> faults_{0};
  std::atomic<double> reader_cpu_seconds_{0};
};

// The track is played several times: the system counts thread times in
// steps of 10 ms.
void ExtractionRate(uint8_t interface_value, uint32_t sectors, int buffer_size, int plays,
                    const PatternTable& table) {
  const char* name = InterfaceNames[interface_value];
  PluginSession s;
  s.host_options.clock = OutputClock::Instant;
  s.host_options.keep_pcm = false;
  CheckingSink sink(table, uint64_t{sectors} * kSector);
  s.drive.InsertDisc(TableDisc(sectors, table));
  if (!s.Start(DriveSettings(interface_value, buffer_size))) {
    std::printf("  %-5s: the plug-in did not load\n", name);
    return;
  }
  s.host->SetPcmSink(&sink);
  double seconds = 0;
  for (int play = 0; play < plays; ++play) {
    double start = Now();
    int result = s.host->Play("D:\\Track01.cda");
    bool ended = result == 0 && s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs);
    seconds += Now() - start;
    s.host->Stop();
    s.host->ClearRecords();
    if (!ended || sink.Bytes() != uint64_t{sectors} * kSector || sink.Faults() != 0) {
      s.host->SetPcmSink(nullptr);
      std::printf("  %-5s: playback did not complete (Play %d, %llu bytes, %llu writes unlike the disc)\n", name,
                  result, static_cast<unsigned long long>(sink.Bytes()),
                  static_cast<unsigned long long>(sink.Faults()));
      return;
    }
  }
  s.host->SetPcmSink(nullptr);
  double total = static_cast<double>(sectors) * plays;
  std::printf("  %-5s buffer %3d: %8.0f sectors/s = %6.1f x real time; reader thread CPU %5.2f us per sector\n",
              name, buffer_size, total / seconds, total / seconds / 75.0, sink.ReaderCpuSeconds() * 1e6 / total);
}

// Notes when the first bytes after a Flush arrive and whether they are the
// sector the seek asked for. Called under the host's lock, one call at a time.
class SeekSink : public PcmSink {
 public:
  void OnWrite(const uint8_t* data, uint32_t length) override {
    bytes += length;
    if (!awaiting_first) return;
    // The time before the flag: the benchmark reads it once the flag is clear.
    first_after_flush = Now();
    if (length < kSector || IdentifySector(data) != expected_lba) ++wrong_first;
    awaiting_first = false;
  }
  void OnFlush(int) override { awaiting_first = true; }
  std::atomic<uint64_t> bytes{0};
  std::atomic<bool> awaiting_first{false};
  std::atomic<double> first_after_flush{0};
  std::atomic<uint32_t> expected_lba{0};
  std::atomic<uint32_t> wrong_first{0};
};

bool WaitFor(const std::atomic<uint64_t>& value, uint64_t at_least, DWORD timeout_ms) {
  for (DWORD waited = 0; value < at_least; waited += 1) {
    if (waited >= timeout_ms) return false;
    Sleep(1);
  }
  return true;
}

// A long track played against a real-time output with one second of room,
// whose bytes the sink counts.
bool StartLatencySession(PluginSession& s, SeekSink& sink, uint8_t interface_value, const PatternTable& table) {
  s.host_options.clock = OutputClock::RealTime;
  s.host_options.keep_pcm = false;
  s.drive.InsertDisc(TableDisc(45000, table));
  if (!s.Start(DriveSettings(interface_value, 24))) return false;
  s.host->SetPcmSink(&sink);
  return true;
}

void PrintSpread(const char* name, const char* what, const std::vector<double>& ms, const char* unit) {
  Spread spread = SpreadOf(ms);
  std::printf("  %-5s %s (%zu %s): min %.2f ms, median %.2f ms, worst %.2f ms\n", name, what, ms.size(), unit,
              spread.min, spread.median, spread.max);
}

void StopLatency(uint8_t interface_value, int repeats, const PatternTable& table) {
  PluginSession s;
  SeekSink sink;
  if (!StartLatencySession(s, sink, interface_value, table)) return;
  std::vector<double> ms;
  for (int i = 0; i < repeats; ++i) {
    sink.bytes = 0;
    if (s.host->Play("D:\\Track01.cda") != 0) break;
    // The output holds one second: once it is full the reader waits for room.
    if (!WaitFor(sink.bytes, 44100 * 4, 10000)) break;
    Sleep(50 + 7 * (i % 5));  // at various points of the reader's poll of the output
    double start = Now();
    s.host->Stop();
    ms.push_back((Now() - start) * 1000.0);
  }
  s.host->SetPcmSink(nullptr);
  PrintSpread(InterfaceNames[interface_value], "Stop while the reader waits for room", ms, "runs");
}

void SeekLatency(uint8_t interface_value, int repeats, const PatternTable& table) {
  PluginSession s;
  SeekSink sink;
  if (!StartLatencySession(s, sink, interface_value, table)) return;
  std::vector<double> ms;
  if (s.host->Play("D:\\Track01.cda") == 0 && WaitFor(sink.bytes, 44100 * 4, 10000)) {
    for (int i = 0; i < repeats; ++i) {
      Sleep(40 + 7 * (i % 5));
      int target_ms = 10000 + 5000 * i;
      sink.expected_lba = static_cast<uint32_t>(target_ms / 1000 * 75);
      double start = Now();
      s.plugin.record->SetOutputTime(target_ms);
      for (int waited = 0; sink.awaiting_first && waited < 5000; ++waited) Sleep(1);
      if (sink.awaiting_first) break;
      ms.push_back((sink.first_after_flush - start) * 1000.0);
    }
  }
  s.host->Stop();
  s.host->SetPcmSink(nullptr);
  PrintSpread(InterfaceNames[interface_value], "seek to the first new sample", ms, "seeks");
  if (sink.wrong_first != 0)
    std::printf("  %-5s   %u seeks began with another sector than the target's first\n",
                InterfaceNames[interface_value], sink.wrong_first.load());
}

void ReaderAllocations(uint8_t interface_value, uint32_t short_blocks) {
  PluginSession s;
  s.host_options.keep_pcm = false;
  uint32_t buffer = 24;
  s.drive.InsertDisc(MakeAudioDisc({short_blocks * buffer, 10 * short_blocks * buffer}));
  if (!s.Start(DriveSettings(interface_value, static_cast<int>(buffer)))) return;
  AllocationCounter counter(s.plugin.module);
  if (!counter.Active()) {
    std::printf("  %-5s: allocations cannot be counted\n", InterfaceNames[interface_value]);
    return;
  }
  uint64_t counts[2] = {};
  for (int track : {1, 2}) {
    counter.Reset();
    std::string name = "D:\\Track0" + std::to_string(track) + ".cda";
    if (s.host->Play(name.c_str()) != 0 || !s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs)) return;
    counts[track - 1] = counter.OnOtherThreads();
    s.host->Stop();
    s.host->ClearRecords();
  }
  std::printf("  %-5s: %llu allocations for %u blocks, %llu for %u blocks\n", InterfaceNames[interface_value],
              static_cast<unsigned long long>(counts[0]), short_blocks, static_cast<unsigned long long>(counts[1]),
              10 * short_blocks);
}

void DeEmphasisCost(uint32_t sectors, int rounds) {
  std::vector<uint8_t> noise = NoiseSectors(sectors, 1);
  std::vector<uint8_t> out(kSector);
  TDeEmphasis filter;
  double start = Now();
  for (int round = 0; round < rounds; ++round)
    for (uint32_t sector = 0; sector < sectors; ++sector)
      filter.Filter(noise.data() + size_t{sector} * kSector, out.data(), kSector / 4);
  double seconds = Now() - start;
  double samples = static_cast<double>(sectors) * (kSector / 2) * rounds;
  std::printf("  %.2f ns per sample (%.2f ns per stereo frame, %.2f us per sector), %.0f samples\n",
              seconds * 1e9 / samples, seconds * 2e9 / samples, seconds * 1e6 / (static_cast<double>(sectors) * rounds),
              samples);
}

}  // namespace

int main(int argc, char** argv) {
  int code;
  if (!RunFromScratchCopy(code)) return code;
  bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  uint32_t sectors = smoke ? 300 : 10 * kSectorsPerMinute;
  int repeats = smoke ? 2 : 50;
  // Computed before any timing: the pattern's arithmetic costs far more per
  // sector than the plug-in's reader.
  auto table = std::make_shared<const std::vector<uint8_t>>(ExpectedSectors(std::max<uint32_t>(sectors, 45000)));

  std::printf("extraction, %u sectors (%.1f minutes) %s, instant drive, unthrottled output:\n", sectors,
              static_cast<double>(sectors) / kSectorsPerMinute, smoke ? "once" : "five times");
  std::printf("  (the reader thread's CPU time includes the bench's drive and output it calls)\n");
  int plays = smoke ? 1 : 5;
  for (uint8_t interface_value : kEveryInterface) ExtractionRate(interface_value, sectors, 24, plays, table);
  ExtractionRate(kInterfaceSpti, sectors, 1, plays, table);
  ExtractionRate(kInterfaceSpti, sectors, 128, plays, table);
  std::printf("control latency, real-time output with a one-second buffer:\n");
  for (uint8_t interface_value : kEveryInterface) {
    StopLatency(interface_value, repeats, table);
    SeekLatency(interface_value, repeats, table);
  }
  std::printf("heap allocations on the reader thread:\n");
  for (uint8_t interface_value : kEveryInterface) ReaderAllocations(interface_value, smoke ? 2 : 20);
  std::printf("de-emphasis filter, noise in sectors:\n");
  DeEmphasisCost(smoke ? 75 : 4500, smoke ? 1 : 20);
  return 0;
}
