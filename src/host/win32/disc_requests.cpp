#include "host/win32/disc_requests.h"

#include "config/hung_drives.h"
#include "config/win32/drive_route.h"
#include "device/read_retry.h"
#include "disc/win32/disc_cd_text.h"
#include "disc/win32/probe.h"
#include "host/win32/lifecycle.h"

bool ProbeDisc(const TTrackName& track) {
  TProbeTarget target;
  if (!FindProbeTarget(track, target)) return false;
  TCFG& settings = GetConfiguration();
  const TDrive* options = settings.FindDrive(track);
  // A hung drive answers as one without a disc, at once, even for a TOC that
  // is at hand: it is not to be played.
  THungDriveKey key{target.drive, target.serial, options ? *options : TDrive{}};
  if (options && IsDriveHung(key)) return false;
  TDriveRoute route;
  bool routed = FindDriveRoute(settings, track, route);
  TDriveOutcome outcome;
  bool current = ProbeDisc(target, routed ? route.ops : nullptr, route.address, outcome);
  if (DriveStoppedAnswering(outcome)) MarkDriveHung(key);
  return current;
}

bool ReadDiscCdText(const TTrackName& track, std::vector<uint8_t>& packs) {
  packs.clear();
  TCFG& settings = GetConfiguration();
  TDriveRoute route;
  if (!FindDriveRoute(settings, track, route)) return false;
  TDriveOutcome outcome;
  bool read = ReadDiscCdText(*route.ops, route.address, packs, outcome);
  // Like any request: a drive that stopped answering here would keep the
  // next title or Play waiting again.
  TProbeTarget target;
  const TDrive* options = settings.FindDrive(track);
  if (DriveStoppedAnswering(outcome) && options && FindProbeTarget(track, target))
    MarkDriveHung({target.drive, target.serial, *options});
  return read;
}
