// The check of a rip against AccurateRip: a track a ripper read whole
// through the extended read keeps its checksums (rip_verdicts.h), and with
// UseAccurateRip on, the database is asked once per disc on a thread of its
// own, never on the caller's thread and never holding a close up. One
// request at a time, bounded as every network source is.
#pragma once

#include <cstdint>

#include "device/toc.h"
#include "disc/accuraterip_checksum.h"
#include "metadata/accuraterip/rip_verdicts.h"

// Called after the read's handle has closed.
void CheckRipWithAccurateRip(const TDiscTOC& toc, unsigned track, const TRipDisc& disc,
                             const TAccurateRipSums& sums);
// Quit: lookups still running end at their next wait, and the verdicts go.
void StopAccurateRipChecks();
