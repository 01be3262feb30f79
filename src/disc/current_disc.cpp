#include "disc/current_disc.h"

TCurrentDisc CurrentDisc;

void PublishToc(const TDiscTOC& toc, uint32_t serial) {
  CurrentDisc.Toc = toc;
  CurrentDisc.Serial = serial;
}

void ForgetDiscSerial() { CurrentDisc.Serial = 0; }

bool ReadCurrentDisc(const TDriveOps& ops, const TDriveAddress& address, uint32_t serial) {
  TOpenDrive drive;
  if (!OpenDrive(ops, address, drive).Ok()) return false;
  // Read apart and published only when complete and usable, so that a failed
  // read never leaves the TOC half-written under the serial of the disc before.
  TDiscTOC toc{};
  bool read_ok = ReadUsableToc(drive, toc).Ok();
  CloseDrive(drive);
  if (read_ok) PublishToc(toc, serial);
  return read_ok;
}
