// How often each drive has said its medium changed. Whoever meets the
// change first (unit attention 28h, or the class driver's "media changed")
// raises the drive's count before anything else is read from it, since the
// drive says so only once: every reader of the drive compares the count with
// the one its disc was described under, and reads the TOC again when they
// differ. Portable; any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "device/drive_outcome.h"

// The count of a drive ("D:"); 0 until its first change, and always 0 for a
// name that is no drive letter.
uint32_t MediumChangeCount(std::string_view drive);
void RaiseMediumChangeCount(std::string_view drive);

// The outcome says the medium may have changed: sense 6/28h, or the class
// driver's ERROR_MEDIA_CHANGED (which tells no cause apart).
bool IsMediumChange(const TDriveOutcome& outcome);
