// What AccurateRip says of the tracks a ripper read whole through the
// extended read: their checksums, kept for the disc in each drive, and the
// disc's record once a lookup brought it. The Info Box and the extended file
// info read the verdicts. Any thread: one lock over a small table, and
// nothing is handed out but copies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disc/accuraterip_checksum.h"
#include "metadata/accuraterip/accuraterip_ids.h"
#include "metadata/accuraterip/dbar_answer.h"

// The disc in a drive: its letter ("D:") and volume serial.
struct TRipDisc {
  std::string Drive;
  uint32_t Serial = 0;
};

enum class TAccurateRipAnswer { NotAsked, Asking, Found, NotInDatabase, NoAnswer };

// Keeps the checksums of a track ripped whole; a disc of another serial in
// the drive replaces the one kept. True when the database was not asked for
// this disc yet: the caller then asks it (once per disc), and says so with
// AccurateRipAsked.
bool RememberRip(const TRipDisc& disc, const TAccurateRipIds& ids, unsigned track, const TAudioTrackPlace& place,
                 const TAccurateRipSums& sums);
// Marks the disc's record as asked for (by the lookup just started).
void AccurateRipAsked(const TRipDisc& disc);
// The lookup's end for the disc (pressings: Found only). Ignored when the
// drive holds another disc by then.
void RecordAccurateRipAnswer(const TRipDisc& disc, TAccurateRipAnswer answer,
                             const std::vector<TAccurateRipPressing>& pressings);
// The track's verdict as the Info Box and the extended file info say it:
// "accurate (confidence 3, v2)", "not accurate (...)", "not in the database",
// "being checked", "not checked: no answer from the database"; empty for a
// track not ripped whole, or whose disc was never asked for.
std::string RipVerdictText(const TRipDisc& disc, unsigned track);
// Forgets every disc (at Quit).
void ForgetRips();
