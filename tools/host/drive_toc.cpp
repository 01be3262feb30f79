#include "drive_toc.h"

#include <cstring>

#include "device/win32/spti_requests.h"
#include "track_list.h"

TDiscTOC ReadDriveToc(char letter) {
  TDiscTOC toc;
  std::memset(&toc, 0, sizeof toc);
  const char drive_name[] = {letter, ':', '\0'};
  HANDLE device = OpenCDDevice(drive_name, GENERIC_READ);
  if (device == INVALID_HANDLE_VALUE) return toc;
  if (!CdromReadTOC(device, toc) || !IsUsableToc(toc)) std::memset(&toc, 0, sizeof toc);
  CloseHandle(device);
  return toc;
}

std::string PlayRefusal(const TDiscTOC& toc, char letter, int track, int seek_ms) {
  const std::string drive = std::string(1, letter) + ":";
  const unsigned first = TocFirstTrack(toc), last = TocTrackCount(toc);
  if (last == 0) return "no disc in " + drive;
  const std::string number = std::to_string(track);
  if (!IsTrackOnDisc(toc, static_cast<uint32_t>(track)))
    return "track " + number + " is not on the disc in " + drive + " (its tracks are " +
           std::to_string(first) + " to " + std::to_string(last) + ")";
  if (IsDataTrack(toc, static_cast<uint32_t>(track)))
    return "track " + number + " is a data track: only audio tracks play";
  const int length_ms = static_cast<int>(FramesToMilliseconds(TrackLengthSectors(toc, static_cast<uint32_t>(track))));
  if (seek_ms >= length_ms)
    return "--seek " + std::to_string(seek_ms) + " is not within track " + number + ", which is " +
           MinutesSeconds(length_ms) + " (" + std::to_string(length_ms) + " ms) long";
  return "";
}
