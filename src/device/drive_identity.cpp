/*
 * Slices the fixed-offset text fields of INQUIRY data into strings through one trimming helper.
 */
#include "device/drive_identity.h"

namespace {

// A blank-padded field without its trailing blanks.
std::string Field(const uint8_t* field, size_t size) {
  while (size > 0 && field[size - 1] == ' ') --size;
  // An all-blank field comes out empty; NUL bytes are not trimmed and stay in the string.
  return std::string(reinterpret_cast<const char*>(field), size);
}

}  // namespace

TDriveIdentity IdentityOfInquiry(const uint8_t inquiry[kInquiryLength]) {
  TDriveIdentity identity;
  identity.vendor = Field(inquiry + 8, 8);
  identity.product = Field(inquiry + 16, 16);
  identity.revision = Field(inquiry + 32, 4);
  return identity;
}
