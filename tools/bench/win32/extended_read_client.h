// A player's side of the plug-in's extended read: the five exports found by
// name, as a converter or ripper finds them, and the loop that reads a track
// through them.
//
//   ExtendedReadClient client(plugin.module);
//   int size, bps, nch, srate;
//   intptr_t handle = client.open("D:\\Track01.cda", &size, &bps, &nch, &srate);
//   std::vector<uint8_t> pcm;
//   size_t last = client.ReadToEnd(handle, 8192, pcm);  // 0 at the end, (size_t)-1 on an error
//   client.close(handle);
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct ExtendedReadClient {
  explicit ExtendedReadClient(HMODULE plugin);
  // True when the module exports all five.
  bool Complete() const { return open && openW && getData && setTime && close; }

  // Reads pieces of up to piece bytes, handing each to take, until getData
  // answers 0 or (size_t)-1, and returns that answer.
  using PcmTaker = std::function<void(const uint8_t* data, size_t bytes)>;
  size_t ReadToEnd(intptr_t handle, size_t piece, const PcmTaker& take, int* killswitch = nullptr) const;
  // The same, appending to pcm.
  size_t ReadToEnd(intptr_t handle, size_t piece, std::vector<uint8_t>& pcm, int* killswitch = nullptr) const;
  // bytes of the track file name from its sector first_sector on (a multiple
  // of 3, which setTime's milliseconds reach exactly), through a handle of
  // its own; false unless all of them came.
  bool ReadPiece(const char* name, uint32_t first_sector, uint8_t* pcm, size_t bytes) const;

  intptr_t(__cdecl* open)(const char* fn, int* size, int* bps, int* nch, int* srate) = nullptr;
  intptr_t(__cdecl* openW)(const wchar_t* fn, int* size, int* bps, int* nch, int* srate) = nullptr;
  size_t(__cdecl* getData)(intptr_t handle, char* dest, size_t len, int* killswitch) = nullptr;
  int(__cdecl* setTime)(intptr_t handle, int ms) = nullptr;
  void(__cdecl* close)(intptr_t handle) = nullptr;
};

constexpr size_t kExtendedReadError = static_cast<size_t>(-1);
