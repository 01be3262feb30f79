// The C2 error pointers a READ CD returns when its error field asks for
// them (byte 9 bits 2-1 = 01): 294 bytes after each sector's 2352, one bit
// per byte of the sector, bit i of the field for byte i, the most
// significant bit of each pointer byte first. A set bit says the drive's
// second error-correction stage could not correct that byte. Portable.
#pragma once

#include <cstdint>

#include "device/toc.h"

constexpr uint32_t kC2PointerBytes = kSectorBytes / 8;                  // 294
constexpr uint32_t kSectorWithC2Bytes = kSectorBytes + kC2PointerBytes;  // 2646
// READ CD's byte 9: user data, with the C2 error bits.
constexpr uint8_t kReadCdUserDataWithC2 = 0x12;

// Whether the pointers flag byte `byte` (0..2351) of their sector.
bool C2FlagsByte(const uint8_t* pointers, uint32_t byte);
// Whether they flag any byte of sample frame `frame` (0..587): a frame's
// four bytes are half a pointer byte, the high half for an even frame.
bool C2FlagsFrame(const uint8_t* pointers, uint32_t frame);
// Whether they flag any byte of the sector.
bool C2FlagsSector(const uint8_t* pointers);

// Whether a MODE SENSE (10) answer of the capabilities page (length bytes,
// header included) says the drive gives C2 pointers (page byte 5, bit 4).
// False for an answer too short or of another page.
bool CapabilitiesSayC2(const uint8_t* answer, uint32_t length);
// Whether a GET CONFIGURATION answer (length bytes, header included) holds
// the CD Read feature (001Eh); says_c2 is then its C2 Flags bit (byte 4,
// bit 1). False for an answer without it, too short or cut short.
bool CdReadFeatureOf(const uint8_t* answer, uint32_t length, bool& says_c2);

// Turns a READ CD answer of count sectors with pointers into count sectors
// of samples side by side at the start of answer, in place, and says per
// sector whether its pointers flagged anything (flagged[0..count)).
void SplitC2Answer(uint8_t* answer, uint32_t count, bool* flagged);
