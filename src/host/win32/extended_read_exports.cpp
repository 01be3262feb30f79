// The extended-read exports, through which a player's converter, ripper and
// loudness analysis read a track's samples on their own threads while the
// player may go on playing. Handles come from the table of live reads
// (playback/extended_handles.h) and are never taken for pointers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/win32/settings_holder.h"
#include "device/toc.h"
#include "disc/locator.h"
#include "host/win32/wide_track_name.h"
#include "host/win32/accuraterip_check.h"
#include "host/win32/track_titles.h"
#include "playback/extended_handles.h"
#include "playback/win32/extended_open.h"

namespace {

constexpr int kBitsPerSample = 16;
constexpr int kChannelCount = 2;
constexpr int kSampleRateHz = 44100;

void Put(int* field, int value) {
  if (field) *field = value;
}

intptr_t Open(std::string_view name, int* size, int* bps, int* nch, int* srate) {
  if (!ClaimsFile(name)) return 0;
  const TTrackName track = ParseTrackName(name);
  // The track hidden before track 1 opens only on a disc whose pregap holds audio.
  TDiscRef disc;
  if (track.hidden_track && FindTrackOnDisc(track, disc) != TTrackOnDisc::OnDisc) return 0;
  TDrive drive;
  TAspiDeviceTable devices;
  if (!CopyDriveSettings(track, drive, devices)) return 0;
  uint32_t sectors = 0;
  intptr_t handle = OpenExtendedTrack(track, drive, devices, sectors);
  if (handle == 0) return 0;
  Put(size, static_cast<int>(sectors * kSectorBytes));
  Put(bps, kBitsPerSample);
  Put(nch, kChannelCount);
  Put(srate, kSampleRateHz);
  return handle;
}

}  // namespace

extern "C" __declspec(dllexport) intptr_t __cdecl winampGetExtendedRead_open(const char* fn, int* size, int* bps,
                                                                              int* nch, int* srate) {
  if (!fn) return 0;
  try {
    return Open(fn, size, bps, nch, srate);
  } catch (...) {
    return 0;  // out of memory for the settings or a drive's name: nothing may reach the host
  }
}

extern "C" __declspec(dllexport) intptr_t __cdecl winampGetExtendedRead_openW(const wchar_t* fn, int* size,
                                                                               int* bps, int* nch, int* srate) {
  if (!fn) return 0;
  try {
    return Open(TrackNameOfWide(fn), size, bps, nch, srate);
  } catch (...) {
    return 0;
  }
}

extern "C" __declspec(dllexport) size_t __cdecl winampGetExtendedRead_getData(intptr_t handle, char* dest,
                                                                               size_t len, int* killswitch) {
  TBorrowedRead read(handle);
  if (!read.get() || (!dest && len > 0)) return kExtendedReadFailed;
  try {
    return read.get()->Read(reinterpret_cast<uint8_t*>(dest), len, killswitch);
  } catch (...) {
    return kExtendedReadFailed;  // no memory to mark a hung drive: nothing may reach the host
  }
}

extern "C" __declspec(dllexport) int __cdecl winampGetExtendedRead_setTime(intptr_t handle, int ms) {
  TBorrowedRead read(handle);
  try {
    return read.get() && read.get()->Seek(ms) ? 1 : 0;
  } catch (...) {
    return 0;  // nothing may reach the host
  }
}

extern "C" __declspec(dllexport) void __cdecl winampGetExtendedRead_close(intptr_t handle) {
  try {
    // A track read whole is checked against AccurateRip, never on this thread.
    TAccurateRipSums sums;
    TDiscRef disc;
    std::string drive;
    uint32_t track = 0;
    {
      TBorrowedRead read(handle);
      if (read.get() && read.get()->WholeTrackSums(sums)) {
        disc = read.get()->Disc();
        drive = read.get()->DriveName();
        track = read.get()->Track();
      }
    }
    CloseExtendedRead(handle);
    if (disc) CheckRipWithAccurateRip(disc->Toc, track, {drive, disc->Serial}, sums);
  } catch (...) {
    // Nothing may reach the host; without memory to remember the rip the handle is closed all the same.
    try {
      CloseExtendedRead(handle);
    } catch (...) {
    }
  }
}
