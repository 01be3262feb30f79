// Drives that stopped answering. After a request that never completed (an
// abandoned ASPI request) or ran out its time-out (a pass-through request),
// the drive counts as hung until the volume serial of its disc changes, its
// read options change, or the module quits: probes and plays then fail at
// once for it instead of waiting again on the host's thread.
//
// Thread-safe: the reader thread marks a drive whose streaming request hung
// while the host's thread asks about drives.
#pragma once

#include <cstdint>
#include <string>

#include "config/settings_values.h"

// One drive as a request found it: its name ("D:"), the serial of the disc
// in it, and the read options it was used with.
struct THungDriveKey {
  std::string drive;
  uint32_t serial = 0;
  TDrive options;
};

void MarkDriveHung(const THungDriveKey& key);
// True while the drive is marked hung with this serial and these options;
// a drive whose serial or options differ is forgotten.
bool IsDriveHung(const THungDriveKey& key);
// Quit: every drive gets a new chance.
void ForgetHungDrives();
