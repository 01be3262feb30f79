// The CD-Text of the disc in a drive, read through the drive's table (handed
// in by the caller, who has the drive's settings): one open, the CD-Text
// request, close. Host's thread. False, silently, when the drive does not
// open or gives no CD-Text (a disc without it, a drive that refuses, a
// failed request); `outcome` says why, so that the caller can mark a drive
// that stopped answering as hung.
#pragma once

#include <cstdint>
#include <vector>

#include "device/drive_ops.h"

bool ReadDiscCdText(const TDriveOps& ops, const TDriveAddress& address, std::vector<uint8_t>& packs,
                    TDriveOutcome& outcome);
