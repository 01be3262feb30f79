// The host's service manager and the album-art service a plug-in registers
// with it, declared from their published layouts. Every object is
// "dispatchable": its first word points to a table of one function, called
// with the Microsoft member-function convention (this in ECX, the arguments
// on the stack right to left, popped by the callee). params[i] points to
// argument i; retval points to storage of the method's return type (one byte
// for a bool). A dispatch answers 1 when it handled msg (then *retval counts),
// 0 otherwise. GUIDs travel by pointer, as 16-byte values.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define HOST_THISCALL __attribute__((thiscall))
#else
#define HOST_THISCALL
#endif

struct THostDispatchable;
using THostDispatch = int(HOST_THISCALL*)(THostDispatchable* self, int msg, void* retval, void** params,
                                          int nparam);
struct THostDispatchTable {
  THostDispatch dispatch;
};
// No virtual destructor or other members: they would add table entries.
struct THostDispatchable {
  const THostDispatchTable* table;
};

struct THostGuid {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
inline bool operator==(const THostGuid& a, const THostGuid& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
static_assert(sizeof(THostGuid) == 16, "GUIDs are 16-byte values");

// SendMessage(main window, WM_USER, 0, this) answers the service manager;
// 0 or 1 means the host has none.
constexpr long kHostGetApiService = 3025;
// SendMessage(main window, WM_USER, (WPARAM)wide track name, this): the
// track's tags (and so its art) may have changed; the host asks again.
constexpr long kHostFileTagMayHaveUpdatedW = 3005;

// Service manager.
enum : int {
  kServiceRegister = 10,         // (factory*) -> int
  kServiceDeregister = 20,       // (factory*) -> int
  kServiceGetServiceByGuid = 50, // (GUID) -> factory*
};

// Service factory.
enum : int {
  kFactoryGetServiceType = 100,              // () -> unsigned service type
  kFactoryGetServiceName = 200,              // () -> const char*
  kFactoryGetGuid = 210,                     // () -> GUID
  kFactoryGetInterface = 300,                // (int global_lock) -> void*
  kFactorySupportNonLockingGetInterface = 301,  // () -> int
  kFactoryReleaseInterface = 310,            // (void*) -> int
  kFactoryGetTestString = 500,               // () -> const char*
  kFactoryServiceNotify = 600,               // (int, intptr_t, intptr_t) -> int
};

// The type of an album-art provider's factory: 'aap'.
constexpr uint32_t kServiceTypeAlbumArtProvider = 0x00616170;

// Album-art provider.
enum : int {
  kArtProviderType = 0,         // () -> int; 1: a database, not tags in the file
  kArtGetAlbumArtData = 10,     // (const wchar_t* file, const wchar_t* type, void** bits, size_t* len, wchar_t** mime) -> int
  kArtIsMine = 20,              // (const wchar_t* file) -> bool
  kArtSetAlbumArtData = 30,     // (file, type, void* bits, size_t len, const wchar_t* mime) -> int
  kArtDeleteAlbumArt = 40,      // (file, type) -> int
};
constexpr int kArtProviderDatabase = 1;
constexpr int kArtSuccess = 0;
constexpr int kArtFailure = 1;
constexpr int kArtReadOnly = 2;

// The host's memory manager: found by this GUID, then its factory's getInterface.
// {000CF46E-4DF6-4a43-BBE7-40E7A3EA02ED}
constexpr THostGuid kMemoryManagerGuid = {0x000CF46E, 0x4DF6, 0x4A43, {0xBB, 0xE7, 0x40, 0xE7, 0xA3, 0xEA, 0x02, 0xED}};
enum : int {
  kMemorySysMalloc = 0,  // (size_t) -> void*
  kMemorySysFree = 10,   // (void*) -> void
};

// Calls a dispatchable's one function with the arguments at the addresses given.
inline int HostDispatch(THostDispatchable* object, int msg, void* retval, void** params, int nparam) {
  return object && object->table && object->table->dispatch ? object->table->dispatch(object, msg, retval, params, nparam)
                                                            : 0;
}
