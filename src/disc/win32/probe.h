// The disc probe: the disc in a track name's drive (disc/drive_discs.h), its
// TOC read through the drive's table only when the disc may have changed
// (its volume serial differs from the published one's, or the drive has met
// a medium change since). The drive's settings live above this part: the
// caller hands in the table and address, and keeps the record of hung
// drives. Any thread; silent.
#pragma once

#include <cstdint>
#include <string>

#include "device/drive_ops.h"
#include "disc/drive_discs.h"
#include "disc/locator.h"
#include "disc/win32/volume_serial.h"

// The drive a track name names ("D:") and the volume serial of its disc.
struct TProbeTarget {
  std::string drive;
  uint32_t serial = 0;
};

// The target of the track's drive. False when it is no drive letter. The
// serial is 0 when the query fails or the disc has none.
bool FindProbeTarget(const TTrackName& track, TProbeTarget& target);

// The disc now in the target's drive. Null, silently, when a read was needed
// and `ops` is null (the drive has no table), the drive does not open or the
// TOC read fails; the drive's published disc is then left as it was, and
// `outcome` says why (Done when no read was needed). A disc whose serial is
// 0 is read every time.
TDiscRef ProbeDisc(const TProbeTarget& target, const TDriveOps* ops, const TDriveAddress& address,
                   TDriveOutcome& outcome);
