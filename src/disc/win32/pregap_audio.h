// Whether the pregap before track 1 holds audio, read through the drive's
// table (handed in by the caller, who has the drive's settings): one open, a
// few one-sector reads spread over the pregap (disc/hidden_track.h), close.
// Host's thread. False, silently, when the drive does not open or a read
// fails; `outcome` says why, so that the caller can mark a drive that
// stopped answering as hung.
#pragma once

#include <cstdint>

#include "device/drive_ops.h"

bool PregapHoldsAudio(const TDriveOps& ops, const TDriveAddress& address, uint8_t command_style,
                      uint32_t pregap_sectors, TDriveOutcome& outcome);
