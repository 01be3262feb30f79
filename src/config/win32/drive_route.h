// The way to a track's drive as its settings name it: the table of its
// Interface and the address that table opens, for a request that opens the
// drive for itself alone (the disc probe, the CD-Text read).
#pragma once

#include "config/win32/configuration_unit.h"
#include "device/drive_ops.h"

struct TDriveRoute {
  const TDriveOps* ops = nullptr;
  TDriveAddress address;
};

// The route to the track's drive. False when the drive has no settings or its
// Interface names no table.
// An ASPI device number outside the device table leaves the address without
// a device; the ASPI table then refuses to open it.
bool FindDriveRoute(TCFG& settings, const TTrackName& track, TDriveRoute& route);
