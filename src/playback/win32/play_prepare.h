// One attempt of the play setup: the drive prepared through the playback
// state's ActiveInterface for its TrackNumber. Opens the device (SPTI, Win32),
// reads the TOC when the disc may have changed, checks the track, sets the
// speed and proves with a trial read that the drive delivers a full buffer.
// Errors are shown unless the drive ignores read errors.
#pragma once

#include <cstdint>
#include <string>

class TCFG;

enum class TPreparation {
  NextAttempt,    // this interface failed; another may be tried
  LeaveAttempts,  // no interface can play the track (see TPlaySetup::result)
  Prepared,       // track bounds set, device open (SPTI, Win32): ready to start
};

struct TPlaySetup {
  TCFG& settings;
  std::string drive;  // "D:"
  uint32_t serial;    // the disc's volume serial; 0 when the system reports none
  int result;         // Play's answer when the attempts are left: -1 or -2
};

TPreparation PrepareInterface(TPlaySetup& setup);

// The alignment mask of the ASPI adapter the playback state addresses; 0 for
// an adapter the device table does not know.
uint16_t AspiAdapterMask(const TCFG& settings);
