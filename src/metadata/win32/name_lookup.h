// The lookup of a disc's names over the network: the sources asked in order
// on a lookup thread until one names the disc, and its names handed to the
// store through the gate, stored in cdplayer.ini when the local database is
// on, and announced with the completion callback.
#pragma once

#include <vector>

#include "metadata/disc_store.h"
#include "metadata/win32/name_sources.h"

class TDiscMetadata;
using TLookupDoneHandler = void (*)(TDiscMetadata* sender);
// A cover was stored for the disc a lookup ran for (on the lookup thread).
using TCoverArrivedHandler = void (*)(const TDiscDescription& disc);

struct TNameLookup {
  TNameQuery Query;  // its Cancelled and DeliverNow are set by the lookup
  std::vector<TNameSource> Sources;
  // Called (from the lookup thread) after every lookup that reached a
  // server, names or not, while it is current.
  TLookupDoneHandler OnLookupDone = nullptr;
  TDiscMetadata* Sender = nullptr;  // handed to OnLookupDone only, never dereferenced here
  // After the names, which must not wait for it: the front cover of the
  // release they came from, when UseCoverArt.
  bool UseCoverArt = false;
  TCoverArrivedHandler OnCoverArrived = nullptr;
};

// Starts lookup on a thread of its own under ticket (of kind Names); false
// when no thread can be made.
bool StartNameLookup(const TLookupTicket& ticket, TNameLookup lookup);

// The disc's front cover (cover_art/win32/cover_source.cpp): the front cover
// of release, from the folder when it is there, else fetched; stored under
// ticket (of kind Cover) unless the lookup was cancelled or the user chose
// the disc's cover, then on_arrived outside the gate. Runs on the caller's
// thread, a lookup thread.
void FetchDiscCover(const TLookupTicket& ticket, const TNameQuery& query, const std::string& release,
                    TCoverArrivedHandler on_arrived);
