/*
 * Generates audio whose content follows from the LBA alone, and recognises it again.
 * ExpectedSector is the single source of the pattern: IdentifySector unmasks an LBA from the first
 * samples and regenerates that sector to confirm it, and CheckSectorStream compares a run of
 * sectors and asks IdentifySector only to describe the first mismatch. No state is kept between
 * calls.
 */
#include "sector_pattern.h"

#include "device/toc.h"

#include <cstring>

namespace {

constexpr unsigned kSamplesPerSector = kSectorFrames * 2;
// XOR masks over the LBA bytes at the start of a sector, so silence (all
// zeros) is not mistaken for sector 0.
constexpr uint8_t kLbaMask[4] = {0x5A, 0xC3, 0x96, 0xE1};
// Triangle periods in sample frames: 441 Hz left, 300 Hz right.
constexpr uint32_t kLeftPeriod = 100;
constexpr uint32_t kRightPeriod = 147;

uint8_t IdentityByte(uint32_t lba, unsigned sample) {
  // Lowest byte first: for LBA 1, sample 0 gives 0x01 ^ 0x5A = 0x5B.
  if (sample < 4) return static_cast<uint8_t>((lba >> (8 * sample)) ^ kLbaMask[sample]);
  // splitmix64 finaliser: neighbouring positions and sectors look unrelated.
  uint64_t z = uint64_t{lba} * kSamplesPerSector + sample + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<uint8_t>(z ^ (z >> 31));
}

// A quiet triangle, -24..24 in the high byte (about -14 dBFS at its peak).
uint8_t ToneByte(uint64_t frame, uint32_t period) {
  uint32_t phase = static_cast<uint32_t>(frame % period);
  uint32_t half = period / 2;
  // Rises to half and falls again. With period 100, phase 25 gives 25 * 48 / 50 - 24 = 0 and phase
  // 50 gives 24. With the odd period 147, phases 73 and 74 both give 73, so rise never exceeds
  // half.
  uint32_t rise = phase <= half ? phase : period - phase;
  int value = static_cast<int>(rise * 48 / half) - 24;
  return static_cast<uint8_t>(static_cast<int8_t>(value));
}

}  // namespace

void ExpectedSector(uint32_t lba, uint8_t out[2352]) {
  for (unsigned frame = 0; frame < kSectorFrames; ++frame) {
    // Frames are counted from LBA 0, so the tone runs on across sector borders without a jump.
    uint64_t global = uint64_t{lba} * kSectorFrames + frame;
    for (unsigned channel = 0; channel < 2; ++channel) {
      unsigned sample = frame * 2 + channel;
      out[sample * 2] = IdentityByte(lba, sample);
      out[sample * 2 + 1] = ToneByte(global, channel == 0 ? kLeftPeriod : kRightPeriod);
    }
  }
}

std::vector<uint8_t> ExpectedSectors(uint32_t count) {
  std::vector<uint8_t> sectors(size_t{count} * kSectorBytes);
  for (uint32_t lba = 0; lba < count; ++lba) ExpectedSector(lba, sectors.data() + size_t{lba} * kSectorBytes);
  return sectors;
}

std::optional<uint32_t> IdentifySector(const uint8_t sector[2352]) {
  uint32_t lba = 0;
  for (unsigned i = 0; i < 4; ++i) lba |= uint32_t{static_cast<uint8_t>(sector[i * 2] ^ kLbaMask[i])} << (8 * i);
  uint8_t expected[kSectorBytes];
  // Any four bytes unmask to some LBA, so only the comparison of the whole sector decides.
  ExpectedSector(lba, expected);
  if (std::memcmp(expected, sector, kSectorBytes) != 0) return std::nullopt;
  return lba;
}

std::string CheckSectorStream(const uint8_t* pcm, size_t bytes, uint32_t first_lba) {
  size_t sectors = bytes / kSectorBytes;
  uint8_t expected[kSectorBytes];
  for (size_t i = 0; i < sectors; ++i) {
    const uint8_t* sector = pcm + i * kSectorBytes;
    uint32_t want = first_lba + static_cast<uint32_t>(i);
    ExpectedSector(want, expected);
    if (std::memcmp(expected, sector, kSectorBytes) == 0) continue;
    std::optional<uint32_t> found = IdentifySector(sector);
    return "sector " + std::to_string(i) + " (byte " + std::to_string(i * kSectorBytes) + "): expected LBA " +
           std::to_string(want) + ", found " + (found ? "LBA " + std::to_string(*found) : "no pattern sector");
  }
  // Reached once the whole sectors have matched, so a wrong sector is reported ahead of a cut end.
  // No bytes at all pass as correct.
  if (bytes % kSectorBytes != 0)
    return "ends with a partial sector of " + std::to_string(bytes % kSectorBytes) + " bytes after " +
           std::to_string(sectors) + " sectors";
  return "";
}
