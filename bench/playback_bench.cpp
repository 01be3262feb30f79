// Figures of playback through the shipped DLL against the bench's virtual
// drive and the recording host:
//  - extraction rate through Play -> reader -> output with a drive that answers
//    at once and an output that takes everything (multiple of real time, CPU
//    time per minute of audio), per interface;
//  - Stop latency while the reader waits for room in a real-time output;
//  - seek latency: from SetOutputTime to the first sample of the new position;
//  - heap allocations the reader makes, for a short and a ten times longer track.
// Run: scripts/wine-run build/win32/bin/playback_bench.exe [--smoke]
// (--smoke: tiny sizes, only to prove that the benchmark still runs.)
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "win32/allocation_counter.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy.h"

namespace {

constexpr uint8_t kAspi = 0, kSpti = 1, kWin32 = 2;
const char* const kInterfaceNames[] = {"ASPI", "SPTI", "Win32"};
constexpr uint32_t kSectorsPerMinute = 4500;
constexpr DWORD kWaitMs = 600000;

// User and kernel time of the whole process, in seconds.
double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto seconds = [](const FILETIME& t) {
    return static_cast<double>(uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

SettingsList DriveSettings(uint8_t interface_value, int buffer_size) {
  std::string d = "D:\\";
  return {{"UseCDDB", "0"},
          {"UseLocalCDDB", "0"},
          {"InterfaceOf" + d, std::to_string(interface_value)},
          {"BufferSizeOf" + d, std::to_string(buffer_size)},
          {"DeviceNumberOf" + d, "0"}};
}

// Counts the bytes the output takes and notes when the first one after a
// Flush arrived.
class TimingSink : public PcmSink {
 public:
  void OnWrite(const uint8_t*, uint32_t length) override {
    bytes += length;
    if (awaiting_first.exchange(false)) first_after_flush = Now();
  }
  void OnFlush(int) override { awaiting_first = true; }
  std::atomic<uint64_t> bytes{0};
  std::atomic<bool> awaiting_first{false};
  std::atomic<double> first_after_flush{0};
};

bool WaitFor(const std::atomic<uint64_t>& value, uint64_t at_least, DWORD timeout_ms) {
  for (DWORD waited = 0; value < at_least; waited += 1) {
    if (waited >= timeout_ms) return false;
    Sleep(1);
  }
  return true;
}

void ExtractionRate(uint8_t interface_value, uint32_t sectors, int buffer_size) {
  PluginSession s;
  s.host_options.clock = OutputClock::Instant;
  s.host_options.keep_pcm = false;
  TimingSink sink;
  s.drive.InsertDisc(MakeAudioDisc({sectors}));
  if (!s.Start(DriveSettings(interface_value, buffer_size))) {
    std::printf("  %-5s: the plug-in did not load\n", kInterfaceNames[interface_value]);
    return;
  }
  s.host->SetPcmSink(&sink);
  double cpu_before = ProcessCpuSeconds();
  double start = Now();
  int result = s.host->Play("D:\\Track01.cda");
  bool ended = result == 0 && s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs);
  double seconds = Now() - start;
  double cpu = ProcessCpuSeconds() - cpu_before;
  s.host->Stop();
  s.host->SetPcmSink(nullptr);
  if (!ended || sink.bytes != uint64_t{sectors} * 2352) {
    std::printf("  %-5s: playback did not complete (Play %d, %llu bytes)\n", kInterfaceNames[interface_value],
                result, static_cast<unsigned long long>(sink.bytes.load()));
    return;
  }
  double minutes = static_cast<double>(sectors) / kSectorsPerMinute;
  std::printf("  %-5s buffer %3d: %8.0f sectors/s = %6.1f x real time, %6.1f ms CPU per minute of audio\n",
              kInterfaceNames[interface_value], buffer_size, sectors / seconds, sectors / seconds / 75.0,
              cpu * 1000.0 / minutes);
}

// A long track on SPTI, played against a real-time output whose bytes the
// sink counts.
bool StartLatencySession(PluginSession& s, TimingSink& sink) {
  s.host_options.clock = OutputClock::RealTime;
  s.host_options.keep_pcm = false;
  s.drive.InsertDisc(MakeAudioDisc({45000}));
  if (!s.Start(DriveSettings(kSpti, 24))) return false;
  s.host->SetPcmSink(&sink);
  return true;
}

void StopLatency(int repeats) {
  PluginSession s;
  TimingSink sink;
  if (!StartLatencySession(s, sink)) return;
  std::vector<double> ms;
  for (int i = 0; i < repeats; ++i) {
    sink.bytes = 0;
    if (s.host->Play("D:\\Track01.cda") != 0) break;
    // The output holds one second: once it is full the reader waits for room.
    if (!WaitFor(sink.bytes, 44100 * 4, 10000)) break;
    Sleep(50 + 7 * (i % 5));  // at various points of the reader's 20 ms poll
    double start = Now();
    s.host->Stop();
    ms.push_back((Now() - start) * 1000.0);
  }
  s.host->SetPcmSink(nullptr);
  Spread spread = SpreadOf(ms);
  std::printf("  Stop while the reader waits for room (%zu runs): min %.2f ms, median %.2f ms, max %.2f ms\n",
              ms.size(), spread.min, spread.median, spread.max);
}

void SeekLatency(int repeats) {
  PluginSession s;
  TimingSink sink;
  if (!StartLatencySession(s, sink)) return;
  std::vector<double> ms;
  if (s.host->Play("D:\\Track01.cda") == 0 && WaitFor(sink.bytes, 44100 * 4, 10000)) {
    for (int i = 0; i < repeats; ++i) {
      Sleep(40 + 7 * (i % 5));
      double start = Now();
      s.plugin.record->SetOutputTime(10000 + 5000 * i);
      for (int waited = 0; sink.awaiting_first && waited < 5000; ++waited) Sleep(1);
      if (sink.awaiting_first) break;
      ms.push_back((sink.first_after_flush - start) * 1000.0);
    }
  }
  s.host->Stop();
  s.host->SetPcmSink(nullptr);
  Spread spread = SpreadOf(ms);
  std::printf("  seek to the first new sample (%zu seeks): min %.2f ms, median %.2f ms, max %.2f ms\n",
              ms.size(), spread.min, spread.median, spread.max);
}

void ReaderAllocations(uint8_t interface_value, uint32_t short_blocks) {
  PluginSession s;
  s.host_options.keep_pcm = false;
  uint32_t buffer = 24;
  s.drive.InsertDisc(MakeAudioDisc({short_blocks * buffer, 10 * short_blocks * buffer}));
  if (!s.Start(DriveSettings(interface_value, static_cast<int>(buffer)))) return;
  AllocationCounter counter(s.plugin.module);
  if (!counter.Active()) {
    std::printf("  %-5s: allocations cannot be counted\n", kInterfaceNames[interface_value]);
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
  std::printf("  %-5s: %llu allocations for %u blocks, %llu for %u blocks\n", kInterfaceNames[interface_value],
              static_cast<unsigned long long>(counts[0]), short_blocks,
              static_cast<unsigned long long>(counts[1]), 10 * short_blocks);
}

}  // namespace

int main(int argc, char** argv) {
  int code;
  if (!RunFromScratchCopy(code)) return code;
  bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  uint32_t sectors = smoke ? 300 : 10 * kSectorsPerMinute;
  int repeats = smoke ? 2 : 20;

  std::printf("extraction, %u sectors (%.1f minutes), instant drive, unthrottled output:\n", sectors,
              static_cast<double>(sectors) / kSectorsPerMinute);
  std::printf("  (CPU time is the whole process: plug-in, virtual drive and recording host)\n");
  for (uint8_t interface_value : {kAspi, kSpti, kWin32}) ExtractionRate(interface_value, sectors, 24);
  ExtractionRate(kSpti, sectors, 1);
  ExtractionRate(kSpti, sectors, 128);
  std::printf("control latency, SPTI, real-time output with a one-second buffer:\n");
  StopLatency(repeats);
  SeekLatency(repeats);
  std::printf("heap allocations on the reader thread:\n");
  for (uint8_t interface_value : {kAspi, kSpti, kWin32}) ReaderAllocations(interface_value, smoke ? 2 : 20);
  return 0;
}
