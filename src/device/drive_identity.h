// Who made a drive, as its standard INQUIRY data says: vendor (bytes 8-15),
// product (16-31) and revision (32-35), each without its trailing blanks.
// Drives are told apart by vendor and product (a read offset is a model's),
// and the read options show all three. Portable.
#pragma once

#include <cstdint>
#include <string>

#include "device/command_blocks.h"

struct TDriveIdentity {
  std::string vendor;
  std::string product;
  std::string revision;
};

TDriveIdentity IdentityOfInquiry(const uint8_t inquiry[kInquiryLength]);
