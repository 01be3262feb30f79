#include "disc/current_disc.h"

TCurrentDisc CurrentDisc;

void PublishToc(const TDiscTOC& toc, uint32_t serial) {
  CurrentDisc.Toc = toc;
  CurrentDisc.Serial = serial;
  DescribeDisc(toc, CurrentDisc.Description);
  CurrentDisc.Description.DiscSerial = serial;
}

void ForgetDiscSerial() {
  CurrentDisc.Serial = 0;
  CurrentDisc.Description.DiscSerial = 0;
}

TDriveOutcome ReadCurrentDisc(const TDriveOps& ops, const TDriveAddress& address, uint32_t serial) {
  TOpenDrive drive;
  TDriveOutcome outcome = OpenDrive(ops, address, drive);
  if (!outcome.Ok()) return outcome;
  // Read apart and published only when complete and usable, so that a failed
  // read never leaves the TOC half-written under the serial of the disc before.
  TDiscTOC toc{};
  outcome = ReadUsableToc(drive, toc);
  CloseDrive(drive);
  if (outcome.Ok()) PublishToc(toc, serial);
  return outcome;
}
