/*
 * Builds the SCSI command blocks sent to a CD drive. Each builder clears all 16 bytes, fills in
 * its fields and returns the command's real length (6, 10 or 12), which the caller needs because
 * the array is always longer. Reads go through BuildReadCommand, which picks the command by style
 * and by whether C2 pointers are wanted.
 */
#include "device/c2_pointers.h"
#include "device/command_blocks.h"

#include <cstring>

namespace {

// The caller zeroes its record; clearing again keeps a block exact even when
// one record is reused for another command.
void ClearCdb(uint8_t* cdb) { std::memset(cdb, 0, 16); }

// Command blocks hold numbers with the high byte first, the reverse of x86 memory order, so values
// are stored byte by byte: 0x001E becomes 00 1E.
void PutBigEndian16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value >> 8);
  at[1] = static_cast<uint8_t>(value);
}

void PutBigEndian32(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

}  // namespace

uint8_t BuildReadTOC(uint8_t cdb[16], bool msf, uint16_t alloc) {
  ClearCdb(cdb);
  cdb[0] = 0x43;
  cdb[1] = msf ? 0x02 : 0x00;
  cdb[2] = 0;  // format 0: TOC
  cdb[6] = 1;  // starting track
  PutBigEndian16(cdb + 7, alloc);
  return 10;
}

// ReadCdTextAnswer needs this for two sizes: 4 bytes for the header, then the whole answer, at
// most 65524 bytes, which still fits the 16-bit alloc.
uint8_t BuildReadCdText(uint8_t cdb[16], uint16_t alloc) {
  ClearCdb(cdb);
  cdb[0] = 0x43;
  cdb[2] = 5;  // format 5: CD-Text; it has no addresses, so no MSF flag
  PutBigEndian16(cdb + 7, alloc);
  return 10;
}

uint8_t BuildSetCDSpeed(uint8_t cdb[16], uint16_t read_speed, uint16_t write_speed) {
  ClearCdb(cdb);
  cdb[0] = 0xBB;
  PutBigEndian16(cdb + 2, read_speed);
  PutBigEndian16(cdb + 4, write_speed);
  return 12;
}

uint8_t BuildReadCD(uint8_t cdb[16], uint32_t lba, uint32_t count) {
  ClearCdb(cdb);
  cdb[0] = 0xBE;
  cdb[1] = 0;  // any sector type
  PutBigEndian32(cdb + 2, lba);
  // The count field has only 24 bits, so the top byte of count is dropped; 27 sectors are stored
  // as 00 00 1B.
  cdb[6] = static_cast<uint8_t>(count >> 16);
  cdb[7] = static_cast<uint8_t>(count >> 8);
  cdb[8] = static_cast<uint8_t>(count);
  cdb[9] = 0x10;  // user data only: the 2352-byte audio sector
  return 12;
}

uint8_t BuildReadCDDA(uint8_t cdb[16], uint32_t lba, uint32_t count) {
  ClearCdb(cdb);
  cdb[0] = 0xD8;
  PutBigEndian32(cdb + 2, lba);
  PutBigEndian32(cdb + 6, count);
  return 12;
}

uint8_t BuildInquiry(uint8_t cdb[16]) {
  ClearCdb(cdb);
  cdb[0] = 0x12;
  cdb[4] = kInquiryLength;
  return 6;
}

uint8_t BuildReadCommand(uint8_t cdb[16], uint8_t style, uint32_t lba, uint32_t count, bool with_c2) {
  // Pointers can only be asked for through READ CD, so with_c2 overrides the style. Byte 9 is
  // replaced after the build, since BuildReadCD sets it for user data alone.
  if (with_c2) {
    uint8_t length = BuildReadCD(cdb, lba, count);
    cdb[9] = kReadCdUserDataWithC2;
    return length;
  }
  switch (style) {
    case kCommandStyleReadCD:
      return BuildReadCD(cdb, lba, count);
    case kCommandStyleReadCDDA:
      return BuildReadCDDA(cdb, lba, count);
    default:
      // Length 0 marks an unknown style; cdb is then left as it was, not even cleared.
      return 0;
  }
}

// Must be given the same with_c2 as the command, or the buffer size will not match the answer: 10
// sectors take 23520 bytes without pointers and 26460 with them.
uint32_t ReadSectorBytes(bool with_c2) { return with_c2 ? kSectorWithC2Bytes : kSectorBytes; }

uint8_t BuildGetCdReadFeature(uint8_t cdb[16]) {
  ClearCdb(cdb);
  cdb[0] = 0x46;
  cdb[1] = 0x02;  // the one feature named
  PutBigEndian16(cdb + 2, 0x001E);
  PutBigEndian16(cdb + 7, kConfigurationLength);
  return 10;
}

// CapabilitiesSayC2 reads the answer to this; it still skips block descriptors by the length in
// the header, should a drive send some anyway.
uint8_t BuildModeSenseCapabilities(uint8_t cdb[16]) {
  ClearCdb(cdb);
  cdb[0] = 0x5A;
  cdb[1] = 0x08;  // no block descriptors
  cdb[2] = 0x2A;
  PutBigEndian16(cdb + 7, kCapabilitiesLength);
  return 10;
}
