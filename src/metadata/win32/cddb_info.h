// The one disc-information object: a copy of the CDDB settings, the client
// identity for the CDDB hello, the disc currently described, the names found
// for it and the lookup thread.
//
// Threads. Every operation here, and all reading and writing of the fields,
// happens on the host's thread. A lookup thread (started by Lookup) never
// touches the object: it reaches it only through Gate (see lookup_gate.h),
// and its names are moved into the fields on the host's thread by
// AdoptLookupResult. So a reader sees either the names from before the
// lookup or the complete result, and once Clear or the destructor has
// returned nothing from a cancelled lookup takes effect.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "metadata/disc_names.h"
#include "metadata/win32/lookup_gate.h"

class TCDDBInfo;
using TLookupDoneHandler = void (*)(TCDDBInfo* sender);

class TCDDBInfo {
 public:
  // Create: blanks in both texts become "_", as the CDDB hello needs them.
  TCDDBInfo(const std::string& client_name, const std::string& client_version);
  // Destroy: cancels a running lookup without waiting for it.
  virtual ~TCDDBInfo();
  TCDDBInfo(const TCDDBInfo&) = delete;
  TCDDBInfo& operator=(const TCDDBInfo&) = delete;

  // Each clears the object when both sources end up switched off.
  void SetUseCDDB(bool value);
  void SetUseLocalCDDB(bool value);
  bool IsEnabled() const;
  // Cancels the lookup and forgets the disc; the settings and the client
  // identity stay.
  void Clear();
  // Takes over what a finished lookup found and releases its thread handle.
  // Readers of the names call this first; true when the names changed.
  bool AdoptLookupResult();
  // Finds names for the described disc: from the local database at once, else
  // on a lookup thread (metadata/win32/lookup_thread.cpp). Returns at once.
  void Lookup();

  bool UseCDDB = false;
  bool UseLocalCDDB = false;
  void* ThreadHandle = nullptr;  // the lookup thread; null when there is none
  std::string ClientName;
  std::string ClientVersion;
  uint8_t Protocol = 0;  // 0 native CDDB, 1 CDDB over HTTP
  std::string CDDBAddress;
  bool UseProxy = false;
  std::string ProxyAddress;
  uint8_t TrackCount = 0;
  int32_t TrackOffsets[kMaxDiscEntries + 1];  // 1..100; frames from LBA 0, -1 when unset
  uint16_t DiscLength = 0;                    // whole seconds
  uint32_t DiscSerial = 0;
  bool Valid = false;
  uint32_t DiscID = 0;  // 0: no lookup started since the last Clear
  std::string Album;
  std::string Artist;
  std::string TrackTitles[kMaxDiscEntries + 1];  // 1..100
  TLookupDoneHandler OnLookupDone = nullptr;

  // Shared with the lookup thread, which keeps it alive after the object is gone.
  std::shared_ptr<TLookupGate> Gate = std::make_shared<TLookupGate>();

 private:
  // Moves found names, and whether they are valid, into the fields.
  void TakeNames(TDiscNames& names);
};
