// AccurateRip's answer for one disc, a dBAR record file: one block per
// pressing the database knows, each its track count, the disc's three ids,
// and for every audio track a confidence (how many rips agree), the track's
// checksum and its frame-450 checksum, numbers little-endian. The verdict on
// a ripped track compares its checksums with every pressing's. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "disc/accuraterip_checksum.h"
#include "metadata/accuraterip/accuraterip_ids.h"

struct TAccurateRipEntry {
  uint8_t Confidence = 0;
  uint32_t Checksum = 0;  // v1 or v2: the database keeps either
  uint32_t Frame450 = 0;
};

struct TAccurateRipPressing {
  std::vector<TAccurateRipEntry> Tracks;  // one per audio track, in order
};

// The pressings of an answer for the disc with ids. False, with error saying
// what is wrong and no pressing kept, for an empty or cut answer, a block of
// another track count, or a block naming another disc.
bool ParseDbarAnswer(const uint8_t* data, size_t bytes, const TAccurateRipIds& ids,
                     std::vector<TAccurateRipPressing>& pressings, std::string& error);

// How asking the database for a disc's record ended.
enum class TAccurateRipOutcome {
  Found,          // pressings hold the disc's record
  NotInDatabase,  // the database has no record of the disc (404)
  Failed,         // no answer, an error status, or a damaged record
  Cancelled,
};

// The answer bytes of the pressings for the disc with ids (the database's own
// layout): for the database stand-in and for tests.
std::vector<uint8_t> DbarAnswerBytes(const TAccurateRipIds& ids, const std::vector<TAccurateRipPressing>& pressings);

enum class TAccurateRipVerdictKind { NotInDatabase, Accurate, NotAccurate };

struct TAccurateRipVerdict {
  TAccurateRipVerdictKind Kind = TAccurateRipVerdictKind::NotInDatabase;
  unsigned Confidence = 0;  // Accurate: the rips that agree
  unsigned Version = 0;     // Accurate: 2 when v2 matched, else 1
  unsigned Differing = 0;   // NotAccurate: the rips kept for the track, none alike
};

// The verdict on audio track track_index (0-based) with sums: accurate when
// a pressing keeps its v2 (first) or v1 checksum, with the confidences of
// every pressing that does; not in the database without pressings or past
// their tracks.
TAccurateRipVerdict JudgeTrack(const std::vector<TAccurateRipPressing>& pressings, unsigned track_index,
                               const TAccurateRipSums& sums);

// "accurate (confidence 5, v2)", "not accurate (12 rips of this pressing
// differ)", "not in the database".
std::string VerdictText(const TAccurateRipVerdict& verdict);
