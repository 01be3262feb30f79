#include "disc/win32/probe.h"

#include "common/common.h"

namespace {

constexpr uint32_t kErrorNoTable = 1;  // ERROR_INVALID_FUNCTION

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

TDiscRef ProbeDisc(const TProbeTarget& target, const TDriveOps* ops, const TDriveAddress& address,
                   TDriveOutcome& outcome) {
  return ProbeDrive(
      target.drive, target.serial,
      [&](TDiscTOC& toc, uint32_t& changes_met) {
        // A drive without a table has no TOC to give: the same as one that does not open.
        if (!ops) return TDriveOutcome::System(kErrorNoTable);
        return ReadTocAlone(*ops, address, toc, changes_met);
      },
      outcome);
}
