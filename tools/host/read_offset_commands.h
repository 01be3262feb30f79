// --offset and --find-offset: a drive's read offset from AccurateRip's list
// of drives, by the names its INQUIRY gives, or found from the disc in it by
// the database's frame-450 checksums.
#pragma once

#include <windows.h>

// Prints the drive's offset as the list gives it, or that it is not listed;
// false when the list or the drive's names cannot be had.
bool PrintListedOffset(char letter);
// Reads each long enough audio track around its sector 450 through the
// plug-in's extended read (which must read uncorrected), asks the database
// for the disc and prints the offset two tracks confirm; false when none is
// found. Searches every offset a drive can have, -5000 to +5000 samples.
bool FindOffsetFromDisc(HMODULE plugin, char letter);
