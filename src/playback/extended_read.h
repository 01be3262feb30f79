// One track read for a caller that converts, rips or analyses it: a track
// reader (track_reader.h) of its own, on the caller's thread, every sample
// as the disc holds it and every failure fatal. Nothing here touches the
// playback state or the drive's published disc, so any number of these may
// run beside playback and beside each other, one thread each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "playback/track_reader.h"

// What Read answers when a sector cannot be read, or the disc has changed.
constexpr size_t kExtendedReadFailed = kTrackReadFailed;

// One attempt to open a track through one interface, with the drive's read
// options as its settings give them; ignore_read_errors judges the trial
// read only, as for Play.
using TExtendedReadSetup = TTrackReaderSetup;

class TExtendedRead {
 public:
  // The steps of Play's setup on a drive of its own: open, the TOC (always
  // read, never published), the track's bounds, the speed, the buffer and a
  // trial read. Prepared leaves the drive open at the track's first sector;
  // otherwise nothing stays open. Silent.
  TPreparation Prepare(const TExtendedReadSetup& setup);

  uint32_t TrackSectors() const { return reader_.TrackSectors(); }

  // The track's samples as a byte stream (TTrackReader::Read): any length,
  // 0 only at the track's end, kExtendedReadFailed from the first block
  // that cannot be read or is no longer of the disc the read was opened on.
  size_t Read(uint8_t* dest, size_t length, const volatile int* kill_switch) {
    return reader_.Read(dest, length, kill_switch);
  }

  // The next Read starts at the sector holding ms (as a seek of playback
  // lands). False, with the position unchanged, for a time outside the track.
  bool Seek(int ms) { return reader_.SeekTrack(ms); }

  // In secure mode (the setup's secure): sectors that needed re-reads, and
  // the first that never agreed (TTrackReader::kNoSector: none).
  uint32_t SectorsReread() const { return reader_.SectorsReread(); }
  uint32_t UnreadableSector() const { return reader_.UnreadableSector(); }

 private:
  TTrackReader reader_;
};
