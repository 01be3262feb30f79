// The volume serial that tells one disc from another in a drive.
#pragma once

#include <cstdint>
#include <string>

// The volume serial of the disc in a drive ("D:"); 0 stands for "unknown": a
// failed query (no disc, no file system), or a disc that reports 0.
uint32_t VolumeSerial(const std::string& drive);
