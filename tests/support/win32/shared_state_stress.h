// Every export at once, as a player calls them: the host's thread plays,
// stops, asks titles and swaps the disc in drive D between two discs whose
// sectors and names differ, while workers ask every field of the extended
// file info and rip whole tracks through the extended read. The benchmark
// runs it on each interface.
//
// An answer counts only while the disc stood still for the whole call: the
// swap count is read before and after it. Such an answer must be that disc's
// (its names and lengths); a rip must be the whole track of one disc, or end
// with (size_t)-1 having delivered only sectors of one disc.
#pragma once

#include <cstdint>
#include <string>

#include "win32/plugin_session.h"

struct StressCounts {
  uint64_t titles = 0;         // title calls on the host's thread, the disc standing still
  uint64_t titles_named = 0;   // of these, with the disc's names
  uint64_t fields = 0;         // extended-info answers while the disc stood still
  uint64_t rips = 0;           // whole tracks delivered
  uint64_t rips_ended = 0;     // reads that ended with (size_t)-1
  uint64_t plays = 0;
  uint64_t swaps = 0;
  // Faults: each must stay 0.
  uint64_t wrong_answers = 0;  // a title or field of the other disc, or a length that is neither
  uint64_t mixed_rips = 0;     // a rip holding sectors of both discs, or not a whole track
  uint64_t hung_workers = 0;   // workers still running long after the end
  std::string first_fault;     // what the first fault was
};

// Runs the scenario for run_ms on the given interface with `workers` threads
// asking fields and `rippers` threads ripping, the disc swapped every swap_ms.
// The session is started here (with cdplayer.ini records naming both discs).
StressCounts RunSharedStateStress(uint8_t interface_number, unsigned run_ms, unsigned swap_ms, unsigned workers,
                                  unsigned rippers);
