/*
 * Maps an interface number to its static drive table, or to null, which callers must test before
 * use.
 */
#include "device/win32/drives.h"

#include "device/interfaces.h"

const TDriveOps* DriveOfInterface(uint8_t interface_number) {
  switch (interface_number) {
    case kInterfaceAspi:
      return &kAspiDrive;
    case kInterfaceSpti:
      return &kSptiDrive;
    case kInterfaceCdrom:
      return &kCdromDrive;
    default:
      return nullptr;
  }
}
