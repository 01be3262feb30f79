// A player's side of the plug-in's extended file info: the five exports found
// by name, as a host that fills its library from them finds them. Each Get
// hands the plug-in a buffer with guard units behind it, so a write at or
// past the length it was given counts as an overrun.
//
//   FileInfoClient client(plugin.module);
//   std::optional<std::wstring> title = client.GetW(L"D:\\Track01.cda", "title");
//   client.SetW(L"D:\\Track01.cda", "title", L"New");
//   client.Write();
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>

#include "host_api/host_records.h"

struct FileInfoClient {
  explicit FileInfoClient(HMODULE plugin);
  // True when the module exports all five.
  bool Complete() const { return get_w && get_a && set_w && set_a && write; }

  // The value when the export answers nonzero; nullopt when it answers 0.
  // A value without its terminator inside the buffer counts as an overrun.
  std::optional<std::wstring> GetW(const wchar_t* file, const char* field, size_t dest_length = 4096);
  std::optional<std::string> GetA(const char* file, const char* field, size_t dest_length = 4096);
  // GetW's value as UTF-8.
  std::optional<std::string> GetUtf8(const wchar_t* file, const char* field, size_t dest_length = 4096);
  bool SetW(const wchar_t* file, const char* field, const wchar_t* value) { return set_w(file, field, value) != 0; }
  bool SetA(const char* file, const char* field, const char* value) { return set_a(file, field, value) != 0; }
  bool Write() { return write() != 0; }

  size_t overruns = 0;  // Get calls that wrote at or past the length given
  TGetExtendedFileInfoW get_w = nullptr;
  TGetExtendedFileInfo get_a = nullptr;
  TSetExtendedFileInfoW set_w = nullptr;
  TSetExtendedFileInfo set_a = nullptr;
  TWriteExtendedFileInfo write = nullptr;
};

// The fields a host asks of a track, in the order the host tool prints them.
extern const char* const kExtendedInfoFields[20];
