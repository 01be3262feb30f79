// Texts that describe a failed device request: the ASPI status of a request
// record, the SCSI sense data of a failed command, and a Win32 error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TSenseError {
  uint32_t code;  // ASC in the low byte, ASCQ in the second byte
  const char* text;
};

constexpr size_t kSenseErrorCount = 298;
extern const char* const SenseKeyNames[16];
// Sorted by ASC, then ASCQ. An ASCQ of 0xFF stands for the whole "nn" range of
// its ASC in the published list but matches only a sense ASCQ of 0xFF.
extern const TSenseError SenseErrors[kSenseErrorCount];

// "ASPI error: 0x4 (SRB completed with error)"; no name for unknown values.
std::string AspiStatusText(uint8_t status);
// "Sense key: 0x5 (Illegal request) Sense code: 0x24 0x0 (Invalid field in cdb)".
// Reads only bytes 2, 12 and 13; a byte beyond size counts as 0.
std::string SenseText(const uint8_t* sense, size_t size);
// "Win32 error: 0x15 (The device is not ready)" from the system's message for
// the code, with its trailing line ends, blanks and periods cut; null or empty
// message: only "Win32 error: 0x15".
std::string ComposeWin32ErrorText(uint32_t error, const char* system_message);
