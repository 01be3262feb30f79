// The texts of the device errors that playback shows, composed from what the
// drive and its transport said. Each drive table picks its own from these.
#pragma once

#include <cstdint>
#include <string>

constexpr const char* kMessageOpenFailed =
    "Unable to open device. Probably your system does not support Win32 driver calls.";
constexpr const char* kMessageAspiInitFailed = "ASPI failed to init.";
constexpr const char* kMessageNoAspiDevice = "No ASPI device found.";

// The SPTI trial read ended with ILLEGAL REQUEST: the read command is not carried out.
// sense is the pass-through's 32-byte sense area.
std::string SptiUnsupportedMessage(const uint8_t* sense);
// Any other sense data of an SPTI read.
std::string SptiErrorMessage(const uint8_t* sense);
// An ASPI request that failed; sense is the SRB's 16-byte sense area.
std::string AspiErrorMessage(uint8_t status, const uint8_t* sense);
// The ASPI trial read ended with SS_ERR and ILLEGAL REQUEST.
std::string AspiUnsupportedMessage(const uint8_t* sense);
