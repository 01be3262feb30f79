// The rule a secure read takes a sector's samples by: two reads of the
// sector that carry the same bytes, neither flagged by the drive's C2 error
// pointers. One outlier among three reads is outvoted; a sector whose reads
// run out before two agree is never delivered. With C2 pointers a first
// read that carries no flag is taken on its own: the pointers vouch for it.
// Portable; nothing here allocates.
#pragma once

#include <cstddef>
#include <cstdint>

// One read of a sector kept for comparing.
struct TSectorCopy {
  const uint8_t* samples = nullptr;  // kSectorBytes
  bool flagged = false;              // its C2 pointers flagged a byte
};

// Whether two reads of a sector hold the same kSectorBytes bytes.
bool SameSamples(const uint8_t* a, const uint8_t* b);

// Reads of one sector a secure read makes at most: the two a comparison
// needs and read_retries more (read_retries below 1 counts as 1, so that
// one outlier can always be outvoted).
size_t SectorReadLimit(int read_retries);

enum class TSectorVerdict {
  Agreed,       // reads[agreed] holds samples two reads agreed on
  ReadAgain,    // no two agree yet and reads are left
  NeverAgreed,  // the read limit is reached without two agreeing
};

// Judges the reads of one sector made so far, the newest last. Called after
// every read, so only the newest is compared with the earlier ones.
// pointers_vouch: the drive gives C2 pointers, so an unflagged first read
// is taken alone.
TSectorVerdict JudgeSector(const TSectorCopy* reads, size_t count, size_t read_limit, bool pointers_vouch,
                           size_t& agreed);
