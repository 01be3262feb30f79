// The module's long-lived objects: the settings object, created on first use,
// and the disc-information object, which lives from Init to Quit. All of it
// runs on the host's main thread.
#pragma once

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
