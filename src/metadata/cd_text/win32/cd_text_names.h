// The names a disc carries as CD-Text, in UTF-8 whatever the block's code: the
// block of the user's language if the disc has one, else its first block.
// Any thread; no state.
#pragma once

#include <cstdint>
#include <vector>

#include "device/drive_ops.h"
#include "metadata/disc_names.h"

// Names of the tracks first_track..last_track, numbered as the TOC numbers
// them. Valid when the packs give at least one of these tracks a title.
TDiscNames CdTextDiscNames(const std::vector<uint8_t>& packs, unsigned first_track, unsigned last_track);

// The disc in a drive, for the source that reads names from the disc itself:
// the drive's table and address, and its tracks as the TOC numbers them.
struct TDiscAccess {
  const TDriveOps* Ops = nullptr;  // null: the drive cannot be read
  TDriveAddress Address;
  unsigned FirstTrack = 1;
  unsigned LastTrack = 0;
};

// The CD-Text source: reads the disc's CD-Text through its drive's table (one
// open, the request, close) and gives its names; Valid when there are any.
// outcome says how the request went (Done when none was made), so that the
// caller can mark a drive that stopped answering.
TDiscNames ReadCdTextNames(const TDiscAccess& access, TDriveOutcome& outcome);
