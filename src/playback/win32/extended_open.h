// Opening an extended read of a track name with the interface choice of Play
// (the drive's interface, then the next ones while it ignores read errors),
// without a message and without writing the settings. Any thread: it works
// on copies of the drive's settings that its caller took.
#pragma once

#include <cstdint>

#include "config/settings_values.h"
#include "device/aspi_devices.h"
#include "disc/locator.h"

// The handle of the track's open read (see playback/extended_handles.h) and
// its length in sectors; 0 for a name without a track, a drive marked hung,
// no disc, a track not on the disc, a data track, or a drive that no
// interface opens and reads. devices is the caller's copy, in which an ASPI
// drive's address is resolved.
intptr_t OpenExtendedTrack(const TTrackName& track, const TDrive& drive, TAspiDeviceTable& devices,
                           uint32_t& sectors);
