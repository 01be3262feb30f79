// The services a Winamp 5-style host offers its plug-ins, for the recording
// host: a service manager that plug-ins register their factories with, and a
// memory manager whose blocks the host frees. They keep the layouts of
// host_api/album_art_api.h and record what a plug-in does with them. The
// player's side of album art is here too: it asks the registered provider as
// a player does, takes the image and frees it with its memory manager.
//
// Any thread: the plug-in may call the managers from any, under one lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host_api/album_art_api.h"

// A host object: the table first, as every dispatchable has it, then its owner.
struct HostServiceObject {
  const THostDispatchTable* table;
  class HostServices* owner;
};

struct HostArt {
  int result = -1;     // the provider's answer; -1 when no provider took the call
  std::string bytes;   // a copy of what it handed over (freed with the memory manager)
  std::wstring mime;   // its type, "jpg" or "png"
};

class HostServices {
 public:
  HostServices();
  HostServices(const HostServices&) = delete;
  HostServices& operator=(const HostServices&) = delete;

  // What the host's main window answers to the request for the service manager.
  THostDispatchable* ServiceManager();

  // What plug-ins did: "register aap", "deregister aap", "memory manager
  // found", "memory manager taken", "memory manager released", in order.
  std::vector<std::string> Events() const;
  // The factories registered now.
  size_t Registered() const;
  // Blocks sysMalloc gave out and sysFree has not had back.
  size_t LiveBlocks() const;

  // A player's calls to the album-art provider registered now.
  bool IsMine(const std::wstring& file);
  HostArt GetArt(const std::wstring& file, const wchar_t* type = L"cover");
  int SetArt(const std::wstring& file, const std::string& bytes, const wchar_t* mime, const wchar_t* type = L"cover");
  int DeleteArt(const std::wstring& file, const wchar_t* type = L"cover");
  int ProviderType();

 private:
  friend struct HostServiceCalls;
  // The provider of the first registered album-art factory; null without one.
  THostDispatchable* Provider();
  void Record(const std::string& event);

  HostServiceObject manager_;
  HostServiceObject memory_factory_;
  HostServiceObject memory_;
  mutable std::mutex lock_;
  std::vector<THostDispatchable*> factories_;
  std::vector<std::string> events_;
  std::vector<void*> live_blocks_;
};
