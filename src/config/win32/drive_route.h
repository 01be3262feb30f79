// The way to a track's drive as its settings name it: the table of its
// Interface and the address that table opens, for a request that opens the
// drive for itself alone (the disc probe, the CD-Text read).
#pragma once

#include <string>

#include "config/settings_values.h"
#include "device/aspi_devices.h"
#include "device/drive_ops.h"

struct TDriveRoute {
  const TDriveOps* ops = nullptr;
  TDriveAddress address;
};

// The route to the drive ("D:") of these read options. False when their
// Interface names no table. An ASPI device number outside the device table
// leaves the address without a device; the ASPI table then refuses to open it.
bool FindDriveRoute(const TDrive& drive, const TAspiDeviceTable& aspi, const std::string& drive_name,
                    TDriveRoute& route);
