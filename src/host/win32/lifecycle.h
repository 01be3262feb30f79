// The module's long-lived objects: the settings object and the
// disc-information object, both made at Init and ended at Quit on the host's
// main thread. The settings are reached through config/win32/settings_holder.h
// between the two.
#pragma once

#include "disc/disc_description.h"

class TCDDBInfo;

// The disc-information object; null before Init and after Quit.
TCDDBInfo* GetCDDBInfo();
// Completion of a lookup: asks the host to fetch the titles again. Runs on the
// lookup thread and only posts a message.
void NotifyTitleUpdate(TCDDBInfo* sender);
// A cover was stored for disc: asks the host for the titles and the art of
// its tracks again. Runs on the lookup thread.
void NotifyCoverUpdate(const TDiscDescription& disc);
