// The virtual drive as one more drive table beside the system's three, so
// that the play setup, the disc probe and the reader run natively (under the
// sanitizers) against the bench's drive. Every request goes to the drive as an
// MMC command, the way the pass-through sends it, and failures are judged and
// worded as on the SPTI interface; system errors read "Win32 error: 0x..."
// without the system's text, which a native build does not have.
#pragma once

#include "device/drive_ops.h"
#include "virtual_drive.h"

extern const TDriveOps kVirtualDriveTable;
// The same, and the class driver's count of media changes beside unit
// attention, as the CD-ROM class driver's way has it.
extern const TDriveOps kVirtualClassDriverTable;

// The drive that opening drive "X:" reaches; null detaches it. Not owned.
// Drive letters nothing is attached to fail to open (ERROR_FILE_NOT_FOUND).
void AttachVirtualDrive(char letter, VirtualDrive* drive);
