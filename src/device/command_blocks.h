// SCSI/MMC command descriptor blocks sent to the drive. Each builder fills the
// whole 16-byte CDB area of a request record (unused bytes 0) and returns the
// CDB length that the record must carry.
#pragma once

#include <cstdint>

constexpr uint8_t kCommandStyleReadCD = 0;    // "SCSI-3": READ CD (0xBE)
constexpr uint8_t kCommandStyleReadCDDA = 1;  // "SCSI-2": READ CD-DA (0xD8)
constexpr uint16_t kTocAllocationLength = 804;
constexpr uint8_t kInquiryLength = 36;

// READ TOC, format 0, from track 1. Length 10.
uint8_t BuildReadTOC(uint8_t cdb[16], bool msf, uint16_t alloc);
// READ TOC/PMA/ATIP, format 5 (CD-Text), without MSF addresses. Length 10.
uint8_t BuildReadCdText(uint8_t cdb[16], uint16_t alloc);
// SET CD SPEED in kB/s (0xFFFF = the drive's highest). Length 12.
uint8_t BuildSetCDSpeed(uint8_t cdb[16], uint16_t read_speed, uint16_t write_speed);
// READ CD of raw CD-DA user data; the count keeps its low 24 bits. Length 12.
uint8_t BuildReadCD(uint8_t cdb[16], uint32_t lba, uint32_t count);
// READ CD-DA without sub-code; the count keeps all 32 bits. Length 12.
uint8_t BuildReadCDDA(uint8_t cdb[16], uint32_t lba, uint32_t count);
// INQUIRY for the 36-byte standard data. Length 6.
uint8_t BuildInquiry(uint8_t cdb[16]);
// MODE SENSE (10) of the capabilities page (2Ah), current values, no block
// descriptors, kCapabilitiesLength bytes. Length 10.
constexpr uint16_t kCapabilitiesLength = 64;
uint8_t BuildModeSenseCapabilities(uint8_t cdb[16]);
// GET CONFIGURATION of the CD Read feature (001Eh) alone, kConfigurationLength
// bytes: the feature header and that one descriptor. Length 10.
constexpr uint16_t kConfigurationLength = 16;
uint8_t BuildGetCdReadFeature(uint8_t cdb[16]);
// The read command of a drive's command style; 0 (nothing written, nothing to
// send) for a style that is neither READ CD nor READ CD-DA.
// with_c2: READ CD with the C2 error pointers after each sector
// (c2_pointers.h), whatever the style.
uint8_t BuildReadCommand(uint8_t cdb[16], uint8_t style, uint32_t lba, uint32_t count, bool with_c2 = false);
// Bytes each sector of a read's answer takes.
uint32_t ReadSectorBytes(bool with_c2);
