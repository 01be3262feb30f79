// What a drive can do for a secure read, asked once per drive and
// interface and kept while the module runs: whether its reads give C2
// error pointers, and whether it answers re-reads from an audio cache.
// Thread-safe: any extended read may ask and keep.
#pragma once

#include <string>

struct TDriveCapabilities {
  bool c2_pointers = false;
  bool caches_audio = false;
};

// key: the drive's name and the interface it is read through ("D:ASPI").
bool KnownCapabilities(const std::string& key, TDriveCapabilities& capabilities);
void KeepCapabilities(const std::string& key, const TDriveCapabilities& capabilities);
// Quit, or a test: every drive is asked again.
void ForgetDriveCapabilities();
