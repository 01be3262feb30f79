// The module's long-lived objects: the settings object, created on first use,
// and the disc-information object, which lives from Init to Quit. All of it
// runs on the host's main thread, except the copy of a drive's settings that
// an extended read takes on its caller's thread.
#pragma once

#include <string_view>

#include "config/settings_values.h"
#include "device/aspi_devices.h"
#include "disc/locator.h"

class TCFG;
class TCDDBInfo;

// The one settings object, created and loaded from the settings file beside
// the host program on the first call.
TCFG& GetConfiguration();
// The disc-information object; null before Init and after Quit.
TCDDBInfo* GetCDDBInfo();
// Completion of a lookup: asks the host to fetch the titles again. Runs on the
// lookup thread and only posts a message.
void NotifyTitleUpdate(TCDDBInfo* sender);

// Any thread: copies of the read options of the track's drive and of the
// ASPI device table, taken under the settings lock (config/settings_lock.h;
// the settings object is made here if it does not exist yet). False when the
// drive has no settings.
bool SnapshotDriveSettings(const TTrackName& track, TDrive& drive, TAspiDeviceTable& devices);
