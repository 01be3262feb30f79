// Figures of the AccurateRip work a rip carries, with the code and compiler
// of the shipped DLL:
//  - the checksums (v1, v2 and frame 450) as the extended read computes
//    them while the samples pass: time per sector, to set beside the read;
//  - the search for a drive's read offset over -5000..+5000 samples on three
//    tracks, as --find-offset runs it once the tracks' samples are read.
// The extended read's allocations per getData (with the checksums, which are
// always on) are extended_read_bench's figure.
// Run: scripts/wine-run build/win32/bin/accuraterip_bench.exe [--smoke]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_figures.h"
#include "disc/accuraterip_checksum.h"
#include "metadata/accuraterip/offset_search.h"
#include "sector_pattern.h"

namespace {

constexpr uint32_t kSector = 2352;

void ChecksumCost(uint32_t sectors, int runs) {
  const std::vector<uint8_t> audio = ExpectedSectors(sectors);
  std::vector<double> per_sector;
  uint32_t v2 = 0;
  for (int run = 0; run < runs; ++run) {
    TAccurateRipChecksum checksum;
    checksum.Start(sectors * 588, true, true);
    const double start = Now();
    // In the pieces a converter asks for: 8192 bytes, frames split between them.
    for (size_t at = 0; at < audio.size(); at += 8192)
      checksum.Add(audio.data() + at, std::min<size_t>(8192, audio.size() - at));
    per_sector.push_back((Now() - start) / sectors * 1e6);
    v2 ^= checksum.Sums().V2;
  }
  std::printf("checksums v1+v2+frame 450 over %u sectors, %d runs: %.4f us per sector (median; goal under 0.1)"
              " [%08x]\n", sectors, runs, SpreadOf(per_sector).median, v2);
}

void OffsetSearchTime(int runs) {
  constexpr int32_t kRange = 5000;
  constexpr int32_t kOffset = 667;
  std::vector<TOffsetProbe> probes;
  TAccurateRipPressing pressing;
  for (unsigned track = 0; track < 3; ++track) {
    TOffsetProbe probe;
    probe.TrackIndex = track;
    probe.Words.resize(OffsetProbeFrames(kRange));
    for (size_t i = 0; i < probe.Words.size(); ++i) probe.Words[i] = static_cast<uint32_t>((i + track) * 2654435761u);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 588; ++i) sum += (i + 1) * probe.Words[kRange + kOffset + i];
    pressing.Tracks.push_back({4, 0, sum});
    probes.push_back(std::move(probe));
  }
  std::vector<double> milliseconds;
  TOffsetFound found;
  for (int run = 0; run < runs; ++run) {
    const double start = Now();
    found = FindReadOffset(probes, kRange, {pressing});
    milliseconds.push_back((Now() - start) * 1e3);
  }
  std::printf("offset search -%d..+%d samples on 3 tracks: %.3f ms (median of %d); found %s%d\n", kRange, kRange,
              SpreadOf(milliseconds).median, runs, found.Found ? "+" : "nothing, ", found.Offset);
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  ChecksumCost(smoke ? 300 : 10 * 4500, smoke ? 1 : 9);
  OffsetSearchTime(smoke ? 1 : 9);
  std::printf("(--find-offset on the virtual drive prints its own time to the answer, reads included)\n");
  return 0;
}
