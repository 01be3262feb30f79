#include "disc/win32/disc_cd_text.h"

bool ReadDiscCdText(const TDriveOps& ops, const TDriveAddress& address, std::vector<uint8_t>& packs) {
  packs.clear();
  TOpenDrive drive;
  if (!OpenDrive(ops, address, drive).Ok()) return false;
  bool read_ok = drive.ops->ReadCdText(drive.state, packs).Ok();
  CloseDrive(drive);
  return read_ok;
}
