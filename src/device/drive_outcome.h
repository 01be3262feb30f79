// How one drive request ended, the same for every way of reaching a drive:
// done, or an error that carries what the system, the ASPI manager or the
// drive said. The texts shown for it are the drive table's (drive_ops.h).
#pragma once

#include <cstdint>

// Sense keys that playback and the error texts tell apart.
constexpr uint8_t kSenseNotReady = 2;
constexpr uint8_t kSenseUnitAttention = 6;
constexpr uint8_t kSenseIllegalRequest = 5;

enum class TDriveResult : uint8_t {
  Done,
  SystemError,  // the system call failed: system_error
  Sense,        // the drive ended the command with sense data: sense key, ASC, ASCQ
  AspiStatus,   // the ASPI request ended with aspi_status, neither SS_COMP nor SS_ERR
  Abandoned,    // an ASPI request that never completed: its buffer belongs to the manager
};

struct TDriveOutcome {
  TDriveResult result = TDriveResult::Done;
  uint32_t system_error = 0;
  // ASPI requests carry their SRB_Status and sense area whatever the result:
  // the error texts show both.
  uint8_t aspi_status = 0;
  uint8_t sense_key = 0;
  uint8_t asc = 0;
  uint8_t ascq = 0;
  // Refused before it reached the drive (no command for the style, a buffer
  // too small): repeating it cannot help.
  bool refused = false;

  constexpr bool Ok() const { return result == TDriveResult::Done; }

  static constexpr TDriveOutcome System(uint32_t error) {
    TDriveOutcome outcome;
    outcome.result = TDriveResult::SystemError;
    outcome.system_error = error;
    return outcome;
  }
  static constexpr TDriveOutcome Aspi(uint8_t status) {
    TDriveOutcome outcome;
    outcome.result = TDriveResult::AspiStatus;
    outcome.aspi_status = status;
    return outcome;
  }
};

// Sense key, ASC and ASCQ out of a fixed-format sense area of size bytes.
void TakeSense(TDriveOutcome& outcome, const uint8_t* sense, uint32_t size);
// The three back in a zeroed sense area (bytes 2, 12, 13), for the error texts.
constexpr uint32_t kOutcomeSenseSize = 14;
void FillSense(const TDriveOutcome& outcome, uint8_t sense[kOutcomeSenseSize]);
