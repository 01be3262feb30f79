/*
 * Defines the shared playback record and puts its trial-read and thread-handle fields back to
 * idle.
 */
#include "playback/playback_state.h"

TPlaybackState PlaybackState;

void ResetPlaybackState() {
  TPlaybackState& s = PlaybackState;
  s.Tested = TProvenTrial{};
  s.ReaderThreadHandle = 0;
}
