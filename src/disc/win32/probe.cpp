#include "disc/win32/probe.h"

#include <string>

#include "common/common.h"
#include "config/hung_drives.h"
#include "config/win32/drive_route.h"
#include "disc/current_disc.h"
#include "disc/locator.h"
#include "host/win32/lifecycle.h"

namespace {

// Only a drive letter reaches the system; a UNC path or a device name that the
// locator lets through is not a drive of ours.
bool IsLetterDrive(const std::string& drive) {
  if (drive.size() != 2 || drive[1] != ':') return false;
  char letter = AsciiUpper(drive[0]);
  return letter >= 'A' && letter <= 'Z';
}

}  // namespace

bool ProbeDisc(std::string_view track_name) {
  std::string drive = DriveOfFile(track_name);
  if (!IsLetterDrive(drive)) return false;
  uint32_t serial = VolumeSerial(drive);
  TCFG& settings = GetConfiguration();
  const TDrive* options = settings.FindDrive(track_name);
  // A hung drive answers as one without a disc, at once, even for a TOC that
  // is at hand: it is not to be played.
  THungDriveKey key{drive, serial, options ? *options : TDrive{}};
  if (options && IsDriveHung(key)) return false;
  if (IsCurrentDisc(serial)) return true;
  TDriveRoute route;
  if (!FindDriveRoute(settings, track_name, route)) return false;
  TDriveOutcome outcome = ReadCurrentDisc(*route.ops, route.address, serial);
  if (DriveStoppedAnswering(outcome)) MarkDriveHung(key);
  return outcome.Ok();
}
