/*
 * Opens a fresh reader for the playback state's track and copies the track's bounds into that
 * state only once the reader is prepared.
 */
#include "playback/play_setup.h"

#include <new>

#include "playback/playback_state.h"

TPreparation PrepareInterface(TPlaySetup& setup) {
  TPlaybackState& s = PlaybackState;
  setup.reader.reset(new (std::nothrow) TTrackReader);
  if (!setup.reader) return TPreparation::LeaveAttempts;
  setup.read.track = s.TrackNumber;
  setup.read.proven = &s.Tested;
  TPreparation preparation = setup.reader->Open(setup.read, setup.message, setup.result);
  if (preparation != TPreparation::Prepared) {
    // Drops the failed reader, so setup.reader is set only after Prepared.
    setup.reader.reset();
    return preparation;
  }
  s.TrackStart = static_cast<int>(setup.reader->TrackStart());
  s.TrackLength = static_cast<int>(setup.reader->TrackSectors());
  s.Position = s.TrackStart;
  return preparation;
}
