// One track read for a caller that converts, rips or analyses it: a track
// reader (track_reader.h) of its own, on the caller's thread, every sample
// as the disc holds it and every failure fatal: corrected for the drive's
// read offset (shifted_read.h), and checked with AccurateRip's checksums as
// it passes when it runs from its start to its end. Track 0 is the track a
// disc hides before track 1. Nothing here touches the playback state; the
// drive's published disc is taken and published as Play does (one TOC read
// for whoever meets a new disc at once), so any number of these may run
// beside playback and beside each other, one thread each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "disc/accuraterip_checksum.h"
#include "playback/shifted_read.h"
#include "playback/track_reader.h"

// What Read answers when a sector cannot be read, or the disc has changed.
constexpr size_t kExtendedReadFailed = kTrackReadFailed;

// One attempt to open a track through one interface, with the drive's read
// options as its settings give them; ignore_read_errors judges the trial
// read only, as for Play.
struct TExtendedReadSetup : TTrackReaderSetup {
  int32_t read_offset = 0;  // the drive's, in sample frames
};

class TExtendedRead {
 public:
  TExtendedRead() = default;
  // Keeps what the read met for the track (disc/secure_read_report.h).
  ~TExtendedRead();
  TExtendedRead(const TExtendedRead&) = delete;
  TExtendedRead& operator=(const TExtendedRead&) = delete;

  // The steps of Play's setup on a drive of its own: open, the TOC (the
  // drive's published disc while it is still in the drive, else read and
  // published), the track's bounds, the speed, the buffer and a
  // trial read. Prepared leaves the drive open at the track's first sector;
  // otherwise nothing stays open. Silent. Track 0 opens only on a disc
  // whose track 1 has a pregap (the caller found it to hold audio).
  TPreparation Prepare(const TExtendedReadSetup& setup);

  uint32_t TrackSectors() const { return track_length_; }

  // The track's samples as a byte stream: any length, 0 only at the track's
  // end, kExtendedReadFailed from the first block that cannot be read or is
  // no longer of the disc the read was opened on. Where the corrected track
  // reaches outside the disc's audio its samples are zero.
  size_t Read(uint8_t* dest, size_t length, const volatile int* kill_switch);

  // The next Read starts at the sector holding ms (as a seek of playback
  // lands). False, with the position unchanged, for a time outside the
  // track. After a seek the read gives no checksums.
  bool Seek(int ms);

  // The track's AccurateRip checksums, once Read has delivered it whole from
  // its first sample without a seek; false before that and for track 0.
  bool WholeTrackSums(TAccurateRipSums& sums) const;
  // The disc the track was opened on, its drive ("D:") and the track.
  const TDiscRef& Disc() const { return reader_.Disc(); }
  const std::string& DriveName() const { return drive_name_; }
  uint32_t Track() const { return track_; }

  // In secure mode (the setup's secure): sectors that needed re-reads, and
  // the first that never agreed (TTrackReader::kNoSector: none).
  uint32_t SectorsReread() const { return reader_.SectorsReread(); }
  uint32_t UnreadableSector() const { return reader_.UnreadableSector(); }
  const TTrackReader& Reader() const { return reader_; }

 private:
  // From frame from_frame of the corrected track on.
  void PlanFrom(uint32_t from_frame);

  TTrackReader reader_;
  std::string drive_name_;
  uint32_t track_ = 0;
  uint32_t track_start_ = 0;   // LBA
  uint32_t track_length_ = 0;  // sectors
  int32_t read_offset_ = 0;
  TAudioSpan audio_span_;
  // What is left: zero bytes, then bytes of the reader's stream, then zero bytes.
  uint64_t zero_before_bytes_ = 0;
  uint64_t read_bytes_ = 0;
  uint64_t zero_after_bytes_ = 0;
  TAccurateRipChecksum checksum_;
  bool checksum_valid_ = false;  // an audio track, and no seek since its start
};
