// What a secure read found a drive to do: whether its reads give C2 error
// pointers, and whether it answers a re-read from an audio cache. Found at
// the drive's first secure read and kept with the drive's read options
// while the plug-in runs; never saved, since another drive may stand under
// the letter next time. Portable.
#pragma once

struct TDriveCapabilities {
  bool c2_asked = false;      // through an interface whose reads can give them
  bool c2_pointers = false;
  bool cache_asked = false;
  bool caches_audio = false;

  bool operator==(const TDriveCapabilities& other) const {
    return c2_asked == other.c2_asked && c2_pointers == other.c2_pointers && cache_asked == other.cache_asked &&
           caches_audio == other.caches_audio;
  }
  bool operator!=(const TDriveCapabilities& other) const { return !(*this == other); }
};
