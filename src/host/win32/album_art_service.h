// The plug-in's album-art service: a factory and a provider that the host's
// service manager hands out, so that the host shows a CD's cover as it shows
// a file's. The provider serves the covers kept for discs
// (metadata/cover_art/win32/cover_store.h) and never waits for the network:
// a cover not fetched yet is "none" until it arrives, and then the host is
// told to ask again.
//
// Any thread: hosts call the provider from threads of their own, and Init
// and Quit may come on any of them. What the provider uses of the host (its
// memory manager) is kept under one lock, taken from Init to Quit.
#pragma once

#include "disc/disc_description.h"

// Init: finds the host's service manager through its main window (a host
// without one answers 0 or 1, and nothing more happens), takes its memory
// manager and registers the factory. Once; a second call does nothing.
void RegisterAlbumArtService(void* host_window);
// Quit: deregisters the factory and releases the memory manager before
// anything they point to goes.
void DeregisterAlbumArtService();
// A cover arrived for disc (on the lookup thread): the host asks for the
// titles and, for each of the disc's tracks in the drives holding it, for the art again.
void NotifyCoverArrived(void* host_window, const TDiscDescription& disc);
