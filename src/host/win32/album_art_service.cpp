#include "host/win32/album_art_service.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/lock.h"
#include "common/win32/ansi_text.h"
#include "disc/locator.h"
#include "disc/win32/volume_serial.h"
#include "host_api/album_art_api.h"
#include "host_api/host_records.h"
#include "metadata/cdplayer_ini/win32/local_db.h"
#include "metadata/cover_art/win32/cover_store.h"

namespace {

// Ours, fixed forever: hosts may remember a service by it.
// {B2884B58-C0BF-44CF-8469-EE2F3DD721F7}
constexpr THostGuid kOurServiceGuid = {0xB2884B58, 0xC0BF, 0x44CF, {0x84, 0x69, 0xEE, 0x2F, 0x3D, 0xD7, 0x21, 0xF7}};
constexpr char kServiceName[] = "Vantrel CD covers";
// A host that does not answer in this time has no service for us.
constexpr UINT kSendTimeoutMs = 2000;
constexpr DWORD kDriveStringsSize = 8192;

TLock service_lock;
THostDispatchable* g_service_manager = nullptr;  // registered with, from Init to Quit
THostDispatchable* g_memory_factory = nullptr;
THostDispatchable* g_memory = nullptr;           // the host's memory manager

template <typename T>
T Argument(void** params, int nparam, int index) {
  return index < nparam && params && params[index] ? *static_cast<T*>(params[index]) : T();
}

template <typename T>
void Answer(void* retval, T value) {
  if (retval) std::memcpy(retval, &value, sizeof value);
}

// Host calls with one argument (or none) and a result of type R.
template <typename R>
R CallHost(THostDispatchable* object, int msg, void* argument = nullptr) {
  R result{};
  void* params[] = {argument};
  HostDispatch(object, msg, &result, params, argument ? 1 : 0);
  return result;
}

void* HostAlloc(size_t size) { return CallHost<void*>(g_memory, kMemorySysMalloc, &size); }
void HostFree(void* block) {
  if (block) CallHost<int>(g_memory, kMemorySysFree, &block);
}

// The disc in the track's drive, as cdplayer.ini names it; empty for a name
// that is not a track of ours or a drive without a disc.
std::string DiscSectionOfTrack(const wchar_t* file) {
  if (!file) return std::string();
  std::string name = Utf8FromWide(file);
  if (!ClaimsFile(name)) return std::string();
  TTrackName track = ParseTrackName(name);
  if (track.drive.empty()) return std::string();
  uint32_t serial = VolumeSerial(track.drive);
  return serial ? LocalDBSection(serial) : std::string();
}

bool IsCoverType(const wchar_t* type) { return type && AsciiEqualNoCase(Utf8FromWide(type), "cover"); }

// Copies of the image and its type, in the host's memory, for the host to free.
int ServeCover(const std::string& image, TCoverType type, void** bits, size_t* length, wchar_t** mime) {
  std::wstring extension = WideFromUtf8(CoverExtension(type));
  TLockHold hold(service_lock);
  if (!g_memory) return kArtFailure;
  void* image_copy = HostAlloc(image.size());
  void* mime_copy = HostAlloc((extension.size() + 1) * sizeof(wchar_t));
  if (!image_copy || !mime_copy) {
    HostFree(image_copy);
    HostFree(mime_copy);
    return kArtFailure;
  }
  std::memcpy(image_copy, image.data(), image.size());
  std::memcpy(mime_copy, extension.c_str(), (extension.size() + 1) * sizeof(wchar_t));
  *bits = image_copy;
  *length = image.size();
  *mime = static_cast<wchar_t*>(mime_copy);
  return kArtSuccess;
}

int GetAlbumArtData(void** params, int nparam) {
  auto file = Argument<const wchar_t*>(params, nparam, 0);
  auto type = Argument<const wchar_t*>(params, nparam, 1);
  auto bits = Argument<void**>(params, nparam, 2);
  auto length = Argument<size_t*>(params, nparam, 3);
  auto mime = Argument<wchar_t**>(params, nparam, 4);
  if (!bits || !length || !mime || !IsCoverType(type)) return kArtFailure;
  std::string section = DiscSectionOfTrack(file);
  std::string image;
  TCoverType image_type = TCoverType::None;
  if (section.empty() || !ReadDiscCover(section, image, image_type)) return kArtFailure;
  return ServeCover(image, image_type, bits, length, mime);
}

int SetAlbumArtData(void** params, int nparam) {
  auto file = Argument<const wchar_t*>(params, nparam, 0);
  auto type = Argument<const wchar_t*>(params, nparam, 1);
  auto bits = Argument<const void*>(params, nparam, 2);
  auto length = Argument<size_t>(params, nparam, 3);
  auto mime = Argument<const wchar_t*>(params, nparam, 4);
  if (!IsCoverType(type)) return kArtReadOnly;
  if (!bits || length == 0 || length > kMaxCoverBytes) return kArtFailure;
  std::string_view image(static_cast<const char*>(bits), length);
  // The bytes must be what the host says they are, when it says.
  if (mime && mime[0] && CoverTypeOfName(Utf8FromWide(mime)) != CoverTypeOf(image)) return kArtFailure;
  std::string section = DiscSectionOfTrack(file);
  return !section.empty() && StoreUserCover(section, image) ? kArtSuccess : kArtFailure;
}

int DeleteAlbumArt(void** params, int nparam) {
  auto file = Argument<const wchar_t*>(params, nparam, 0);
  auto type = Argument<const wchar_t*>(params, nparam, 1);
  if (!IsCoverType(type)) return kArtReadOnly;
  std::string section = DiscSectionOfTrack(file);
  return !section.empty() && RemoveDiscCover(section) ? kArtSuccess : kArtFailure;
}

int HOST_THISCALL ProviderDispatch(THostDispatchable*, int msg, void* retval, void** params, int nparam) {
  try {
    switch (msg) {
      case kArtProviderType:
        Answer<int>(retval, kArtProviderDatabase);
        return 1;
      case kArtIsMine: {
        auto file = Argument<const wchar_t*>(params, nparam, 0);
        Answer<bool>(retval, file && ClaimsFile(Utf8FromWide(file)));
        return 1;
      }
      case kArtGetAlbumArtData:
        Answer<int>(retval, GetAlbumArtData(params, nparam));
        return 1;
      case kArtSetAlbumArtData:
        Answer<int>(retval, SetAlbumArtData(params, nparam));
        return 1;
      case kArtDeleteAlbumArt:
        Answer<int>(retval, DeleteAlbumArt(params, nparam));
        return 1;
      default:
        return 0;
    }
  } catch (...) {
    // Out of memory for a name or an image: no cover, and nothing may reach the host.
    Answer<int>(retval, kArtFailure);
    return 1;
  }
}

const THostDispatchTable kProviderTable = {ProviderDispatch};
THostDispatchable g_provider = {&kProviderTable};

int HOST_THISCALL FactoryDispatch(THostDispatchable*, int msg, void* retval, void**, int) {
  switch (msg) {
    case kFactoryGetServiceType:
      Answer<uint32_t>(retval, kServiceTypeAlbumArtProvider);
      return 1;
    case kFactoryGetServiceName:
      Answer<const char*>(retval, kServiceName);
      return 1;
    case kFactoryGetGuid:
      Answer<THostGuid>(retval, kOurServiceGuid);
      return 1;
    case kFactoryGetInterface:
      Answer<void*>(retval, &g_provider);
      return 1;
    case kFactorySupportNonLockingGetInterface:
    case kFactoryReleaseInterface:  // the provider is static: nothing to release
    case kFactoryServiceNotify:
      Answer<int>(retval, 1);
      return 1;
    case kFactoryGetTestString:
      Answer<const char*>(retval, nullptr);
      return 1;
    default:
      return 0;
  }
}

const THostDispatchTable kFactoryTable = {FactoryDispatch};
THostDispatchable g_factory = {&kFactoryTable};

THostDispatchable* HostServiceManager(HWND window) {
  DWORD_PTR answer = 0;
  if (!window || !SendMessageTimeoutW(window, WM_USER, 0, kHostGetApiService, SMTO_BLOCK | SMTO_ABORTIFHUNG,
                                      kSendTimeoutMs, &answer))
    return nullptr;
  return answer > 1 ? reinterpret_cast<THostDispatchable*>(answer) : nullptr;
}

// The CD drives whose disc has this serial, as "D:".
std::vector<std::string> DrivesHolding(uint32_t serial) {
  std::vector<std::string> drives;
  std::vector<char> roots(kDriveStringsSize, '\0');
  DWORD length = GetLogicalDriveStringsA(kDriveStringsSize, roots.data());
  if (serial == 0 || length == 0 || length >= kDriveStringsSize) return drives;
  const char* end = roots.data() + length;
  for (const char* root = roots.data(); root < end && *root; root += strnlen(root, end - root) + 1) {
    if (GetDriveTypeA(root) != DRIVE_CDROM) continue;
    std::string drive(root, 2);
    if (VolumeSerial(drive) == serial) drives.push_back(drive);
  }
  return drives;
}

}  // namespace

void RegisterAlbumArtService(void* host_window) {
  {
    TLockHold hold(service_lock);
    if (g_service_manager) return;
  }
  THostDispatchable* manager = HostServiceManager(static_cast<HWND>(host_window));
  if (!manager) return;
  THostGuid memory_guid = kMemoryManagerGuid;
  auto* memory_factory = CallHost<THostDispatchable*>(manager, kServiceGetServiceByGuid, &memory_guid);
  int global_lock = 1;
  auto* memory = memory_factory ? CallHost<THostDispatchable*>(memory_factory, kFactoryGetInterface, &global_lock)
                                : nullptr;
  bool first = false;
  {
    TLockHold hold(service_lock);
    first = !g_service_manager;
    if (first) {
      g_service_manager = manager;
      g_memory_factory = memory_factory;
      g_memory = memory;
    }
  }
  if (!first) {
    // An Init on another thread registered meanwhile: this one gives back what it took.
    if (memory_factory && memory) CallHost<int>(memory_factory, kFactoryReleaseInterface, &memory);
    return;
  }
  THostDispatchable* factory = &g_factory;
  CallHost<int>(manager, kServiceRegister, &factory);
}

void DeregisterAlbumArtService() {
  THostDispatchable* manager = nullptr;
  THostDispatchable* memory_factory = nullptr;
  THostDispatchable* memory = nullptr;
  {
    // Once this is held no call is using the memory manager, and none will.
    TLockHold hold(service_lock);
    manager = g_service_manager;
    memory_factory = g_memory_factory;
    memory = g_memory;
    g_service_manager = g_memory_factory = g_memory = nullptr;
  }
  if (!manager) return;
  THostDispatchable* factory = &g_factory;
  CallHost<int>(manager, kServiceDeregister, &factory);
  if (memory_factory && memory) CallHost<int>(memory_factory, kFactoryReleaseInterface, &memory);
}

void NotifyCoverArrived(void* host_window, const TDiscDescription& disc) {
  HWND window = static_cast<HWND>(host_window);
  if (!window) return;
  PostMessageA(window, WM_USER, 0, kHostRequestUpdateTitle);
  for (const std::string& drive : DrivesHolding(disc.DiscSerial)) {
    for (unsigned track = disc.FirstTrack; track < disc.FirstTrack + disc.AudioTrackCount && track <= 99; ++track) {
      const std::wstring name = WideFromUtf8(drive + "\\Track" + (track < 10 ? "0" : "") + DecimalText(track) + ".cda");
      DWORD_PTR ignored = 0;
      // Sent, as the name must live until the host has read it; bounded, as
      // this thread must not hang on a host that stopped answering.
      SendMessageTimeoutW(window, WM_USER, reinterpret_cast<WPARAM>(name.c_str()), kHostFileTagMayHaveUpdatedW,
                          SMTO_BLOCK | SMTO_ABORTIFHUNG, kSendTimeoutMs, &ignored);
    }
  }
}
