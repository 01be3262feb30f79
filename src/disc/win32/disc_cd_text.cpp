#include "disc/win32/disc_cd_text.h"

#include "config/win32/drive_route.h"
#include "host/win32/lifecycle.h"

bool ReadDiscCdText(std::string_view track_name, std::vector<uint8_t>& packs) {
  packs.clear();
  TDriveRoute route;
  if (!FindDriveRoute(GetConfiguration(), track_name, route)) return false;
  TOpenDrive drive;
  if (!OpenDrive(*route.ops, route.address, drive).Ok()) return false;
  bool read_ok = drive.ops->ReadCdText(drive.state, packs).Ok();
  CloseDrive(drive);
  return read_ok;
}
