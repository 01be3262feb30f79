#include "host/win32/disc_requests.h"

#include "config/win32/drive_route.h"
#include "config/win32/settings_holder.h"
#include "device/read_retry.h"
#include "disc/win32/disc_cd_text.h"
#include "disc/win32/probe.h"
#include "playback/hung_drives.h"

TDiscRef ProbeDisc(const TTrackName& track) {
  TProbeTarget target;
  if (!FindProbeTarget(track, target)) return nullptr;
  TDrive options;
  TAspiDeviceTable devices;
  const bool has_options = CopyDriveSettings(track, options, devices);
  // A hung drive answers as one without a disc, at once, even for a TOC that
  // is at hand: it is not to be played.
  THungDriveKey key{target.drive, target.serial, has_options ? options : TDrive{}};
  if (has_options && IsDriveHung(key)) return nullptr;
  TDriveRoute route;
  bool routed = has_options && FindDriveRoute(options, devices, track.drive, route);
  TDriveOutcome outcome;
  TDiscRef disc = ProbeDisc(target, routed ? route.ops : nullptr, route.address, outcome);
  if (DriveStoppedAnswering(outcome)) MarkDriveHung(key);
  return disc;
}

bool ReadDiscCdText(const TTrackName& track, std::vector<uint8_t>& packs) {
  packs.clear();
  TDrive options;
  TAspiDeviceTable devices;
  TDriveRoute route;
  if (!CopyDriveSettings(track, options, devices) || !FindDriveRoute(options, devices, track.drive, route))
    return false;
  TDriveOutcome outcome;
  bool read = ReadDiscCdText(*route.ops, route.address, packs, outcome);
  // Like any request: a drive that stopped answering here would keep the
  // next title or Play waiting again.
  TProbeTarget target;
  if (DriveStoppedAnswering(outcome) && FindProbeTarget(track, target))
    MarkDriveHung({target.drive, target.serial, options});
  return read;
}
