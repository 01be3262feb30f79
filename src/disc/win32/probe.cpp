#include "disc/win32/probe.h"

#include "common/common.h"
#include "disc/current_disc.h"

namespace {

// Only a drive letter reaches the system; a UNC path or a device name that the
// locator lets through is not a drive of ours.
bool IsLetterDrive(const std::string& drive) {
  if (drive.size() != 2 || drive[1] != ':') return false;
  char letter = AsciiUpper(drive[0]);
  return letter >= 'A' && letter <= 'Z';
}

}  // namespace

bool FindProbeTarget(const TTrackName& track, TProbeTarget& target) {
  target.drive = track.drive;
  if (!IsLetterDrive(target.drive)) return false;
  target.serial = VolumeSerial(target.drive);
  return true;
}

bool ProbeDisc(const TProbeTarget& target, const TDriveOps* ops, const TDriveAddress& address,
               TDriveOutcome& outcome) {
  outcome = TDriveOutcome{};
  if (IsCurrentDisc(target.serial)) return true;
  if (!ops) return false;
  outcome = ReadCurrentDisc(*ops, address, target.serial);
  return outcome.Ok();
}
