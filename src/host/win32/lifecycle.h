// The module's long-lived objects: the settings object and the
// disc-information object, both made at Init and ended at Quit on the host's
// main thread. The settings are reached through config/win32/settings_holder.h
// between the two.
#pragma once

#include <memory>

#include "disc/disc_description.h"

class TDiscMetadata;

// What is known about discs and how it is found; null before Init and after
// Quit. Any thread: the caller's reference keeps it alive.
std::shared_ptr<TDiscMetadata> GetDiscMetadata();
// Completion of a lookup: asks the host to fetch the titles again. Runs on the
// lookup thread and only posts a message.
void NotifyTitleUpdate(TDiscMetadata* sender);
// A cover was stored for disc: asks the host for the titles and the art of
// its tracks again. Runs on the lookup thread.
void NotifyCoverUpdate(const TDiscDescription& disc);
