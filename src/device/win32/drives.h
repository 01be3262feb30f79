// The drive tables of the system's three ways of reaching a drive (see
// device/drive_ops.h for what a table promises).
#pragma once

#include <cstdint>

#include "device/drive_ops.h"

extern const TDriveOps kAspiDrive;   // the ASPI manager, by adapter and target
extern const TDriveOps kSptiDrive;   // SCSI pass-through on the drive letter's device
extern const TDriveOps kCdromDrive;  // the CD-ROM class driver's TOC and raw read

// The table of a drive's Interface setting; null for a value that names none
// (a hand-edited settings file).
const TDriveOps* DriveOfInterface(uint8_t interface_number);
