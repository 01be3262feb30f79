// One attempt of the play setup: a track reader (track_reader.h) prepared
// through the drive's table for the playback state's TrackNumber, taking
// the drive's published disc while it is still in the drive and publishing
// a TOC it reads, and trying a full buffer once per drive and buffer size.
// Runs on the host's thread with no reader alive; writes the playback
// state's track fields and its proven trial. A drive that stops answering
// is marked hung and the attempts are left.
#pragma once

#include <memory>
#include <string>

#include "playback/track_reader.h"

struct TPlaySetup {
  TTrackReaderSetup read;  // the drive, its read options; track and proven are filled in here
  std::unique_ptr<TTrackReader> reader;  // Prepared: the reader, for the reader thread to own
  int result = -2;       // Play's answer when the attempts are left: -1 or -2
  std::string message;   // why the attempt failed, to be shown unless errors are ignored
};

TPreparation PrepareInterface(TPlaySetup& setup);
