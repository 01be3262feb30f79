// AccurateRip's list of drives' read offsets, fetched only when the user asks
// for a drive's offset and kept in the plug-in's folder (DriveOffsets.bin);
// the kept copy serves when the database cannot be reached. Never called on
// the host's thread: it waits on the network.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "metadata/accuraterip/drive_offsets.h"
#include "metadata/accuraterip/win32/accuraterip_lookup.h"

// The list, read strictly; false with error saying why (no answer and no
// kept copy, or a damaged list: never a wrong offset). kept_copy (when
// given) tells whether the kept copy served.
bool FetchDriveOffsets(const TAccurateRipService& service, const std::function<bool()>& cancelled,
                       std::vector<TDriveOffsetEntry>& entries, std::string& error, bool* kept_copy = nullptr);
