/*
 * Replays the read errors of a damaged disc on audio that was read correctly. ReadFromDisc hands
 * each sector to Spoil, which alters it in place as the flaw sets say, and then to Keep, which
 * stores the altered result. A caller asks AnswerFromCache first, and only a miss leads to a disc
 * read. The two paths meet in cache_, while disc_reads_ makes an error depend on how often its
 * sector was read.
 */
#include "read_flaws.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kSectorBytes = 2352;
// One pointer bit for each byte of the sector: 2352 / 8 = 294 bytes.
constexpr uint32_t kPointerBytes = kSectorBytes / 8;

// Bits run from the most significant down: byte 5 sets 0x04 in pointer byte 0.
void Flag(uint8_t* pointers, uint32_t byte) {
  if (pointers) pointers[byte / 8] |= static_cast<uint8_t>(0x80u >> (byte % 8));
}

// Changes a byte so that each read of a sector comes out differently: never
// two wrong reads that agree.
void Change(uint8_t* samples, uint32_t byte, uint32_t read_number, uint8_t* pointers) {
  // The masks 0x55, 0x57, 0x59 and so on are odd, hence never zero, so the byte changes on each
  // call.
  samples[byte] ^= static_cast<uint8_t>(0x55 + read_number * 2);
  Flag(pointers, byte);
}

}  // namespace

void FlawedReads::Set(ReadFlaws flaws) {
  flaws_ = std::move(flaws);
  disc_reads_.clear();
  cache_.clear();
}

const FlawedReads::CachedSector* FlawedReads::Cached(uint32_t lba) const {
  for (const CachedSector& sector : cache_)
    if (sector.lba == lba) return &sector;
  return nullptr;
}

bool FlawedReads::AnswerFromCache(uint32_t lba, uint32_t count, uint8_t* samples, uint8_t* pointers) const {
  if (flaws_.cache_sectors == 0 || count == 0) return false;
  // All sectors are looked up before any is copied, so a partial hit leaves both buffers
  // untouched.
  for (uint32_t i = 0; i < count; ++i)
    if (!Cached(lba + i)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const CachedSector* sector = Cached(lba + i);
    std::memcpy(samples + size_t{i} * kSectorBytes, sector->samples.data(), kSectorBytes);
    if (pointers) std::memcpy(pointers + size_t{i} * kPointerBytes, sector->pointers.data(), kPointerBytes);
  }
  return true;
}

void FlawedReads::Spoil(uint32_t lba, uint8_t* samples, uint8_t* pointers) {
  bool once = flaws_.wrong_once.count(lba) != 0;
  bool always = flaws_.wrong_always.count(lba) != 0;
  bool jitter = flaws_.jitter.count(lba) != 0;
  if (!once && !always && !jitter) return;
  // Counts from 0, so read_number == 0 below means the first read since Set.
  uint32_t read_number = disc_reads_[lba]++;
  uint8_t* flags = flaws_.c2 == C2Pointers::Flag ? pointers : nullptr;
  if (always || (once && read_number == 0)) {
    // A burst the drive could not correct: every 16th byte over the sector.
    for (uint32_t byte = 5; byte < kSectorBytes; byte += 16) Change(samples, byte, read_number, flags);
  }
  // Jitter alters bytes 40, 44 and 1600, none of them a burst byte (5, 21, 37, ...), so a sector
  // in both sets shows both errors.
  if (jitter && read_number == 0) {
    // Three samples off: no error the drive's correction knows of.
    for (uint32_t frame : {10u, 11u, 400u}) Change(samples, frame * 4, read_number, nullptr);
  }
}

void FlawedReads::Keep(uint32_t lba, const uint8_t* samples, const uint8_t* pointers) {
  if (flaws_.cache_sectors == 0) return;
  // Dropping the old copy first keeps one entry for a sector, makes it the newest, and spares
  // another sector from eviction when the cache is full.
  cache_.erase(std::remove_if(cache_.begin(), cache_.end(), [lba](const CachedSector& s) { return s.lba == lba; }),
               cache_.end());
  if (cache_.size() == flaws_.cache_sectors) cache_.pop_front();
  CachedSector sector{lba, std::vector<uint8_t>(samples, samples + kSectorBytes),
                      std::vector<uint8_t>(kPointerBytes, 0)};
  if (pointers) std::memcpy(sector.pointers.data(), pointers, kPointerBytes);
  cache_.push_back(std::move(sector));
}

void FlawedReads::ReadFromDisc(uint32_t lba, uint32_t count, uint8_t* samples, uint8_t* pointers) {
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* sector_pointers = pointers ? pointers + size_t{i} * kPointerBytes : nullptr;
    if (sector_pointers) std::memset(sector_pointers, 0, kPointerBytes);
    Spoil(lba + i, samples + size_t{i} * kSectorBytes, sector_pointers);
    // Kept after Spoil, so a cache answer repeats the same wrong bytes.
    Keep(lba + i, samples + size_t{i} * kSectorBytes, sector_pointers);
  }
}

uint32_t FlawedReads::DiscReadsOf(uint32_t lba) const {
  auto found = disc_reads_.find(lba);
  return found == disc_reads_.end() ? 0 : found->second;
}
