// Figures of the AccurateRip work a rip carries, with the code and compiler
// of the shipped DLL:
//  - the checksums (v1, v2 and frame 450) as the extended read computes
//    them while the samples pass: time per sector, to set beside the read
//    (with the processor's SSE2 where it has it, as every one since 2003);
//  - the search for a drive's read offset over -5000..+5000 samples on three
//    tracks, as --find-offset runs it once the tracks' samples are read;
//  - a ten-minute track through the DLL's getData from a drive that answers
//    at once, read whole from its start (the checksums on) and after a
//    setTime to 0 (off): time per sector (the fastest run) and the plug-in's
//    allocations per getData, each way;
//  - the time to the answer of --find-offset's steps (the database asked,
//    each track's samples around sector 450 read through the DLL, the
//    search) on the virtual drive with a read offset of +667, through SPTI.
// The extended read's allocations per getData (with the checksums, which are
// always on) are extended_read_bench's figure.
// Run: scripts/wine-run build/win32/bin/accuraterip_bench.exe [--smoke]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "bench_drive_settings.h"
#include "bench_figures.h"
#include "device/interfaces.h"
#include "disc/accuraterip_checksum.h"
#include "disc_model.h"
#include "metadata/accuraterip/accuraterip_ids.h"
#include "metadata/accuraterip/disc_offset_search.h"
#include "metadata/accuraterip/offset_search.h"
#include "metadata/accuraterip/win32/accuraterip_lookup.h"
#include "sector_pattern.h"
#include "win32/accuraterip_test_server.h"
#include "win32/allocation_counter.h"
#include "win32/extended_read_client.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy.h"

namespace {

constexpr uint32_t kSector = 2352;

// The extended read checksums the piece it has just copied to the caller,
// so the samples are in the cache: the figure takes them from a few blocks
// of 32 sectors over and over (a whole track from memory would time the
// memory instead).
void ChecksumCost(uint32_t sectors, int runs) {
  constexpr uint32_t kBlockSectors = 32;
  constexpr size_t kPiece = 8192;  // what a converter asks for; frames split between pieces
  const std::vector<uint8_t> block = ExpectedSectors(kBlockSectors);
  const size_t pieces_per_block = block.size() / kPiece;
  std::vector<double> per_sector;
  uint32_t v2 = 0;
  for (int run = 0; run < runs; ++run) {
    TAccurateRipChecksum checksum;
    checksum.Start(sectors * 588, true, true);
    const uint64_t track_bytes = uint64_t{sectors} * kSector;
    const double start = Now();
    for (uint64_t at = 0, piece = 0; at < track_bytes; at += kPiece, ++piece)
      checksum.Add(block.data() + (piece % pieces_per_block) * kPiece,
                   static_cast<size_t>(std::min<uint64_t>(kPiece, track_bytes - at)));
    per_sector.push_back((Now() - start) / sectors * 1e6);
    v2 ^= checksum.Sums().V2;
  }
  const Spread spread = SpreadOf(per_sector);
  std::printf("checksums v1+v2+frame 450 over %u sectors in %zu-byte pieces, %d runs: %.4f us per sector"
              " (median; min %.4f; goal under 0.1) [%08x]\n",
              sectors, kPiece, runs, spread.median, spread.min, v2);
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

// Reads track 1 to its end on a thread of its own (the counter counts the
// plug-in's allocations on threads other than the one that made it).
void GetDataFigures(const ExtendedReadClient& client, AllocationCounter& counter, bool checksums, uint32_t sectors,
                    int runs) {
  std::vector<double> per_sector;
  uint64_t calls = 0, allocations = 0;
  for (int run = 0; run < runs; ++run) {
    intptr_t handle = client.open("D:\\Track01.cda", nullptr, nullptr, nullptr, nullptr);
    if (!handle) break;
    if (!checksums) client.setTime(handle, 0);  // a read after a seek is not checked
    std::thread reader([&] {
      std::vector<char> piece(8192);
      uint64_t bytes = 0;
      counter.Reset();
      const double start = Now();
      size_t got;
      while ((got = client.getData(handle, piece.data(), piece.size(), nullptr)) != 0 && got != kExtendedReadError) {
        bytes += got;
        ++calls;
      }
      per_sector.push_back((Now() - start) * 1e6 * kSector / static_cast<double>(std::max<uint64_t>(bytes, 1)));
      allocations += counter.OnOtherThreads();
    });
    reader.join();
    client.close(handle);
  }
  std::printf("getData, %u sectors x %d, SPTI, checksums %s: %.3f us per sector (fastest run), %.3f allocations per"
              " getData (%llu calls)\n",
              sectors, runs, checksums ? "on " : "off", SpreadOf(per_sector).min,
              calls ? static_cast<double>(allocations) / static_cast<double>(calls) : 0.0,
              static_cast<unsigned long long>(calls));
}

void ChecksumsInTheExtendedRead(uint32_t sectors, int runs) {
  PluginSession s;
  s.host_options.keep_pcm = false;
  DiscModel disc = MakeAudioDisc({sectors});
  disc.pattern_table = std::make_shared<const std::vector<uint8_t>>(ExpectedSectors(sectors));
  s.drive.InsertDisc(std::move(disc));
  if (!s.Start(DriveSettings(kInterfaceSpti, 24))) {
    std::printf("getData: the plug-in did not load\n");
    return;
  }
  ExtendedReadClient client(s.plugin.module);
  AllocationCounter counter(s.plugin.module);
  for (bool checksums : {true, false}) GetDataFigures(client, counter, checksums, sectors, runs);
  std::printf("  (the time counts the bench's drive and its copy of each sector too)\n");
}

void FindOffsetTime(unsigned tracks, int runs) {
  constexpr int32_t kDriveOffset = 667;
  const DiscModel layout = MakeAudioDisc(std::vector<uint32_t>(tracks, 4 * 4500));
  TDiscTOC toc;
  BuildTocResponse(layout, true, 1, toc);
  TAccurateRipIds ids;
  AccurateRipIdsOf(toc, ids);
  TAccurateRipPressing pressing;
  for (unsigned t = 0; t < tracks; ++t) {
    uint8_t sector[kSector];
    ExpectedSector(layout.tracks[t].start_lba + kOffsetFindingSector, sector);
    pressing.Tracks.push_back({9, 0, AccurateRipSumsOf(sector, kSector, false, false).V1});
  }
  AccurateRipTestServer server;
  if (!server.Start() || !server.Serve(ids, {pressing})) {
    std::printf("--find-offset: the AccurateRip stand-in did not start\n");
    return;
  }
  PluginSession s;
  s.drive.InsertDisc(layout);
  s.drive.SetReadOffset(kDriveOffset);
  if (!s.Start(DriveSettings(kInterfaceSpti, 24))) {
    std::printf("--find-offset: the plug-in did not load\n");
    return;
  }
  ExtendedReadClient client(s.plugin.module);
  TDiscOffsetSearch search;
  search.look_up = [&](const TAccurateRipIds& disc_ids, std::vector<TAccurateRipPressing>& pressings) {
    TAccurateRipQuery query;
    query.Address = server.Address();
    query.Ids = disc_ids;
    return LookupAccurateRip(query, [] { return false; }, pressings);
  };
  search.read_track = [&](unsigned track, uint32_t first_sector, uint8_t* pcm, size_t bytes) {
    return client.ReadPiece(("D:\\Track" + std::string(track < 10 ? "0" : "") + std::to_string(track) + ".cda").c_str(),
                            first_sector, pcm, bytes);
  };
  search.cancelled = [] { return false; };
  std::vector<double> milliseconds;
  TDiscOffsetResult result;
  for (int run = 0; run < runs; ++run) {
    const double start = Now();
    result = SearchDiscOffset(toc, search);
    milliseconds.push_back((Now() - start) * 1e3);
  }
  const Spread spread = SpreadOf(milliseconds);
  std::printf("--find-offset on the virtual drive (read offset %+d, %u tracks, SPTI): %s; %.1f ms to the answer"
              " (median of %d, min %.1f)\n",
              kDriveOffset, tracks, DiscOffsetResultText(result).c_str(), spread.median, runs, spread.min);
}

}  // namespace

int main(int argc, char** argv) {
  int code;
  if (!RunFromScratchCopy(code)) return code;
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  ChecksumCost(smoke ? 300 : 10 * 4500, smoke ? 1 : 9);
  OffsetSearchTime(smoke ? 1 : 9);
  ChecksumsInTheExtendedRead(smoke ? 300 : 10 * 4500, smoke ? 1 : 9);
  FindOffsetTime(smoke ? 3 : 12, smoke ? 1 : 9);
  return 0;
}
