// One attempt of the play setup: the drive prepared through its table for the
// playback state's TrackNumber. Opens the drive, reads the TOC when the disc
// may have changed, checks the track, sets the speed and proves with a trial
// read that the drive delivers a full buffer. Runs on the host's thread with
// no reader alive; writes the playback state's track, drive and trial fields
// and, after a TOC read, the drive's disc. A drive that stops answering is
// marked hung and the attempts are left.
#pragma once

#include <cstdint>
#include <string>

#include "device/drive_ops.h"
#include "disc/drive_discs.h"
#include "playback/hung_drives.h"

enum class TPreparation {
  NextAttempt,    // this interface failed; another may be tried
  LeaveAttempts,  // no interface can play the track (see TPlaySetup::result)
  Prepared,       // track bounds set, drive open in the playback state: ready to start
};

struct TPlaySetup {
  const TDriveOps* drive_ops = nullptr;  // null: the Interface setting names no table
  TDriveAddress address;
  uint32_t serial = 0;        // the disc's volume serial; 0 when the system reports none
  THungDriveKey drive_key;    // the drive, its disc and its options, marked hung when it stops answering
  uint16_t buffer_mask = 0;   // the alignment the drive's read buffers need
  bool read_toc_again = false;  // the TOC is read even for a disc known to be in the drive
  TDiscRef disc;              // the disc the track is on, once the TOC is known
  int result = -2;            // Play's answer when the attempts are left: -1 or -2
  std::string message;        // why the attempt failed, to be shown unless errors are ignored
};

TPreparation PrepareInterface(TPlaySetup& setup);
