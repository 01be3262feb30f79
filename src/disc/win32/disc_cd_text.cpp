/*
 * Clears the caller's packs, opens the drive and reads its CD-Text, closing the drive even when
 * the request fails.
 */
#include "disc/win32/disc_cd_text.h"

bool ReadDiscCdText(const TDriveOps& ops, const TDriveAddress& address, std::vector<uint8_t>& packs,
                    TDriveOutcome& outcome) {
  packs.clear();
  TOpenDrive drive;
  outcome = OpenDrive(ops, address, drive);
  if (!outcome.Ok()) return false;
  outcome = ReadDriveCdText(drive, packs);
  CloseDrive(drive);
  return outcome.Ok();
}
