// What a real drive gets wrong reading a damaged disc, for the virtual
// drive to repeat: sectors returned wrong without an error (on the first
// read only, or every time), a few samples wrong (jitter), C2 error pointers
// that flag the wrong bytes, miss them or are not given at all, and an
// audio cache that answers a re-read from memory. The virtual drive keeps
// one of these under its lock and applies it to every audio read, through
// READ CD, READ CD-DA and the class driver's raw read alike.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <vector>

enum class C2Pointers : uint8_t {
  Flag,  // READ CD gives pointers, set for every byte the drive got wrong
  Miss,  // READ CD gives pointers, never set
  None,  // READ CD refuses the error field (5/24/00), as drives without C2 do
};

// What the drive answers GET CONFIGURATION for its CD Read feature (001Eh).
enum class CdReadFeature : uint8_t {
  AsItReads,  // listed, its C2 flag set when READ CD gives pointers
  SaysNoC2,   // listed with the C2 flag clear, whatever the reads give
  SaysC2,     // listed with the C2 flag set, whatever the reads give
  NotListed,  // the command answers, without that feature
  NoCommand,  // the drive refuses GET CONFIGURATION (5/20/00), as older drives do
};

struct ReadFlaws {
  std::set<uint32_t> wrong_once;    // wrong the first time each is read from the disc, right later
  std::set<uint32_t> wrong_always;  // wrong every time, differently each time
  std::set<uint32_t> jitter;        // a few samples wrong the first time; pointers never see it
  C2Pointers c2 = C2Pointers::Flag;
  CdReadFeature cd_read_feature = CdReadFeature::AsItReads;
  // The capabilities page's C2 bit (MODE SENSE 2Ah): as the reads give, unless set here.
  bool page_says_no_c2 = false;
  // Sectors an audio cache holds (0: none). A read whose sectors are all
  // held is answered from it, with what the disc read returned then.
  uint32_t cache_sectors = 0;
  // Latency of a read the disc is read for (a cache answer has none).
  uint32_t disc_read_ms = 0;
};

class FlawedReads {
 public:
  void Set(ReadFlaws flaws);  // forgets which sectors were read and empties the cache
  const ReadFlaws& Flaws() const { return flaws_; }

  // samples: count x 2352; pointers: count x 294 or null. True, with both
  // filled, when every sector is in the cache.
  bool AnswerFromCache(uint32_t lba, uint32_t count, uint8_t* samples, uint8_t* pointers) const;
  // The disc was read into samples: spoils them as the flaws say, fills in
  // the pointers (when asked for) and keeps the sectors in the cache.
  void ReadFromDisc(uint32_t lba, uint32_t count, uint8_t* samples, uint8_t* pointers);
  uint32_t DiscReadsOf(uint32_t lba) const;  // times the sector was read from the disc

 private:
  struct CachedSector {
    uint32_t lba;
    std::vector<uint8_t> samples;
    std::vector<uint8_t> pointers;
  };
  void Spoil(uint32_t lba, uint8_t* samples, uint8_t* pointers);
  void Keep(uint32_t lba, const uint8_t* samples, const uint8_t* pointers);
  const CachedSector* Cached(uint32_t lba) const;

  ReadFlaws flaws_;
  std::map<uint32_t, uint32_t> disc_reads_;  // of flawed sectors only
  std::deque<CachedSector> cache_;           // oldest first
};
