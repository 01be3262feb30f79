/*
 * Works out how many sectors before track 1 could hide a track, which of them to sample, and
 * whether sampled bytes are anything but silence. The answer is kept per drive under g_lock and
 * holds only for the same serial and change count.
 */
#include "disc/hidden_track.h"

#include <map>

#include "common/lock.h"

namespace {

constexpr uint32_t kSampledSectors = 16;

struct TKnown {
  uint32_t Serial = 0;
  uint32_t ChangeCount = 0;
  bool Hides = false;
};

TLock g_lock;
std::map<std::string, TKnown>* g_known = nullptr;  // by drive; made at first use

}  // namespace

uint32_t PregapSectors(const TDiscTOC& toc) {
  if (!IsUsableToc(toc) || TocFirstTrack(toc) != 1 || IsDataTrack(toc, 1)) return 0;
  const int32_t start = TrackStartLBA(toc, 1);
  return start > 0 ? static_cast<uint32_t>(start) : 0;
}

uint32_t SectorsOfTrack(const TDiscTOC& toc, unsigned track) {
  return track == 0 ? PregapSectors(toc) : TrackLengthSectors(toc, track);
}

std::vector<uint32_t> PregapSamples(uint32_t pregap_sectors) {
  std::vector<uint32_t> sectors;
  if (pregap_sectors == 0) return sectors;
  const uint32_t count = pregap_sectors < kSampledSectors ? pregap_sectors : kSampledSectors;
  // Spaced evenly in 64-bit arithmetic: 100 sectors give 0, 6, 13 and so on up to 99. A single
  // sector is handled apart, as count - 1 would divide by zero.
  for (uint32_t i = 0; i < count; ++i)
    sectors.push_back(count == 1 ? 0 : static_cast<uint32_t>(uint64_t{pregap_sectors - 1} * i / (count - 1)));
  return sectors;
}

bool HoldsAudio(const uint8_t* data, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i)
    if (data[i] != 0) return true;
  return false;
}

bool KnownHiddenTrack(const std::string& drive, uint32_t serial, uint32_t change_count, bool& hides) {
  TLockHold hold(g_lock);
  if (!g_known) return false;
  auto found = g_known->find(drive);
  if (found == g_known->end() || found->second.Serial != serial || found->second.ChangeCount != change_count)
    return false;
  hides = found->second.Hides;
  return true;
}

void RememberHiddenTrack(const std::string& drive, uint32_t serial, uint32_t change_count, bool hides) {
  TLockHold hold(g_lock);
  // One entry per drive string as spelled, so a new disc's answer replaces the old one's.
  if (!g_known) g_known = new std::map<std::string, TKnown>;
  (*g_known)[drive] = {serial, change_count, hides};
}
