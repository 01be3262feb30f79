#include "win32/host_services.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The host side of every dispatch: each finds its HostServices through the object.
struct HostServiceCalls {
  template <typename T>
  static T Argument(void** params, int nparam, int index) {
    return index < nparam && params && params[index] ? *static_cast<T*>(params[index]) : T();
  }
  template <typename T>
  static void Answer(void* retval, T value) {
    if (retval) std::memcpy(retval, &value, sizeof value);
  }
  static HostServices& Owner(THostDispatchable* self) { return *reinterpret_cast<HostServiceObject*>(self)->owner; }

  static uint32_t ServiceType(THostDispatchable* factory) {
    uint32_t type = 0;
    HostDispatch(factory, kFactoryGetServiceType, &type, nullptr, 0);
    return type;
  }

  static int HOST_THISCALL Manager(THostDispatchable* self, int msg, void* retval, void** params, int nparam) {
    HostServices& host = Owner(self);
    switch (msg) {
      case kServiceRegister:
      case kServiceDeregister: {
        auto* factory = Argument<THostDispatchable*>(params, nparam, 0);
        if (!factory) return 0;
        uint32_t type = ServiceType(factory);
        std::lock_guard<std::mutex> guard(host.lock_);
        auto found = std::find(host.factories_.begin(), host.factories_.end(), factory);
        const bool registering = msg == kServiceRegister;
        if (registering && found == host.factories_.end()) host.factories_.push_back(factory);
        if (!registering && found != host.factories_.end()) host.factories_.erase(found);
        const char* kind = type == kServiceTypeAlbumArtProvider ? "aap" : "other";
        host.events_.push_back(std::string(registering ? "register " : "deregister ") + kind);
        Answer<int>(retval, 1);
        return 1;
      }
      case kServiceGetServiceByGuid: {
        const THostGuid* guid = nparam > 0 && params ? static_cast<const THostGuid*>(params[0]) : nullptr;
        THostDispatchable* found = nullptr;
        if (guid && *guid == kMemoryManagerGuid) {
          found = reinterpret_cast<THostDispatchable*>(&host.memory_factory_);
          host.Record("memory manager found");
        }
        Answer<THostDispatchable*>(retval, found);
        return 1;
      }
      default:
        return 0;
    }
  }

  static int HOST_THISCALL MemoryFactory(THostDispatchable* self, int msg, void* retval, void** params, int nparam) {
    HostServices& host = Owner(self);
    switch (msg) {
      case kFactoryGetInterface:
        host.Record("memory manager taken");
        Answer<THostDispatchable*>(retval, reinterpret_cast<THostDispatchable*>(&host.memory_));
        return 1;
      case kFactoryReleaseInterface:
        host.Record(Argument<void*>(params, nparam, 0) == &host.memory_ ? "memory manager released"
                                                                        : "unknown interface released");
        Answer<int>(retval, 1);
        return 1;
      default:
        return 0;
    }
  }

  static int HOST_THISCALL Memory(THostDispatchable* self, int msg, void* retval, void** params, int nparam) {
    HostServices& host = Owner(self);
    switch (msg) {
      case kMemorySysMalloc: {
        void* block = std::malloc(std::max<size_t>(1, Argument<size_t>(params, nparam, 0)));
        std::lock_guard<std::mutex> guard(host.lock_);
        if (block) host.live_blocks_.push_back(block);
        Answer<void*>(retval, block);
        return 1;
      }
      case kMemorySysFree: {
        void* block = Argument<void*>(params, nparam, 0);
        std::lock_guard<std::mutex> guard(host.lock_);
        auto found = std::find(host.live_blocks_.begin(), host.live_blocks_.end(), block);
        if (found == host.live_blocks_.end()) {
          if (block) host.events_.push_back("sysFree of a block the host never gave");
          return 1;
        }
        host.live_blocks_.erase(found);
        std::free(block);
        return 1;
      }
      default:
        return 0;
    }
  }
};

namespace {
const THostDispatchTable kManagerTable = {HostServiceCalls::Manager};
const THostDispatchTable kMemoryFactoryTable = {HostServiceCalls::MemoryFactory};
const THostDispatchTable kMemoryTable = {HostServiceCalls::Memory};
}  // namespace

HostServices::HostServices()
    : manager_{&kManagerTable, this}, memory_factory_{&kMemoryFactoryTable, this}, memory_{&kMemoryTable, this} {}

THostDispatchable* HostServices::ServiceManager() { return reinterpret_cast<THostDispatchable*>(&manager_); }

std::vector<std::string> HostServices::Events() const {
  std::lock_guard<std::mutex> guard(lock_);
  return events_;
}

size_t HostServices::Registered() const {
  std::lock_guard<std::mutex> guard(lock_);
  return factories_.size();
}

size_t HostServices::LiveBlocks() const {
  std::lock_guard<std::mutex> guard(lock_);
  return live_blocks_.size();
}

void HostServices::Record(const std::string& event) {
  std::lock_guard<std::mutex> guard(lock_);
  events_.push_back(event);
}

THostDispatchable* HostServices::Provider() {
  std::vector<THostDispatchable*> factories;
  {
    std::lock_guard<std::mutex> guard(lock_);
    factories = factories_;
  }
  for (THostDispatchable* factory : factories) {
    if (HostServiceCalls::ServiceType(factory) != kServiceTypeAlbumArtProvider) continue;
    THostDispatchable* provider = nullptr;
    int global_lock = 1;
    void* params[] = {&global_lock};
    HostDispatch(factory, kFactoryGetInterface, &provider, params, 1);
    if (provider) return provider;
  }
  return nullptr;
}

bool HostServices::IsMine(const std::wstring& file) {
  THostDispatchable* provider = Provider();
  const wchar_t* name = file.c_str();
  void* params[] = {&name};
  uint8_t mine = 0;  // a bool's one byte
  return provider && HostDispatch(provider, kArtIsMine, &mine, params, 1) && mine != 0;
}

HostArt HostServices::GetArt(const std::wstring& file, const wchar_t* type) {
  HostArt art;
  THostDispatchable* provider = Provider();
  if (!provider) return art;
  const wchar_t* name = file.c_str();
  void* bits = nullptr;
  size_t length = 0;
  wchar_t* mime = nullptr;
  void** bits_at = &bits;
  size_t* length_at = &length;
  wchar_t** mime_at = &mime;
  void* params[] = {&name, &type, &bits_at, &length_at, &mime_at};
  int result = -1;
  if (!HostDispatch(provider, kArtGetAlbumArtData, &result, params, 5)) return art;
  art.result = result;
  if (result == kArtSuccess && bits) art.bytes.assign(static_cast<const char*>(bits), length);
  if (result == kArtSuccess && mime) art.mime = mime;
  // Freed as a player frees them: with its own memory manager.
  for (void* block : {bits, static_cast<void*>(mime)}) {
    if (!block) continue;
    void* free_params[] = {&block};
    HostServiceCalls::Memory(reinterpret_cast<THostDispatchable*>(&memory_), kMemorySysFree, nullptr, free_params, 1);
  }
  return art;
}

int HostServices::SetArt(const std::wstring& file, const std::string& bytes, const wchar_t* mime, const wchar_t* type) {
  THostDispatchable* provider = Provider();
  const wchar_t* name = file.c_str();
  const void* bits = bytes.data();
  size_t length = bytes.size();
  void* params[] = {&name, &type, &bits, &length, &mime};
  int result = -1;
  if (!provider || !HostDispatch(provider, kArtSetAlbumArtData, &result, params, 5)) return -1;
  return result;
}

int HostServices::DeleteArt(const std::wstring& file, const wchar_t* type) {
  THostDispatchable* provider = Provider();
  const wchar_t* name = file.c_str();
  void* params[] = {&name, &type};
  int result = -1;
  if (!provider || !HostDispatch(provider, kArtDeleteAlbumArt, &result, params, 2)) return -1;
  return result;
}

int HostServices::ProviderType() {
  THostDispatchable* provider = Provider();
  int type = -1;
  if (!provider || !HostDispatch(provider, kArtProviderType, &type, nullptr, 0)) return -1;
  return type;
}
