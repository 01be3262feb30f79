// One track read for a caller that converts, rips or analyses it: its own
// open drive and buffer, read in blocks through the one block read
// (block_read.h) on the caller's thread, every sample as the disc holds it.
// Nothing here touches the playback state or the drive's published disc, so any number
// of these may run beside playback and beside each other, one thread each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/aligned_buffer.h"
#include "device/drive_ops.h"
#include "playback/hung_drives.h"
#include "playback/play_setup.h"

// What Read answers when a sector cannot be read.
constexpr size_t kExtendedReadFailed = static_cast<size_t>(-1);

// One attempt to open a track through one interface, with the drive's read
// options as its settings give them.
struct TExtendedReadSetup {
  const TDriveOps* drive_ops = nullptr;  // null: the interface names no table
  TDriveAddress address;
  uint16_t buffer_mask = 0;   // the alignment the drive's read buffers need
  uint32_t track = 0;
  uint32_t buffer_size = 1;   // sectors per read (UsableBufferSize)
  uint8_t command_style = 0;
  uint16_t speed = 0;
  int read_retries = 1;
  bool ignore_read_errors = false;  // judges the trial read only, as for Play
  THungDriveKey drive_key;          // marked hung when the drive stops answering
};

class TExtendedRead {
 public:
  TExtendedRead() = default;
  ~TExtendedRead();  // closes the drive and releases the buffer
  TExtendedRead(const TExtendedRead&) = delete;
  TExtendedRead& operator=(const TExtendedRead&) = delete;

  // The steps of Play's setup on a drive of its own: open, the TOC (always
  // read, never published), the track's bounds, the speed, the buffer and a
  // trial read. Prepared leaves the drive open at the track's first sector;
  // otherwise nothing stays open. Silent.
  TPreparation Prepare(const TExtendedReadSetup& setup);

  uint32_t TrackSectors() const { return track_length_; }

  // Up to length bytes of the track's samples from where the last call
  // ended, whole sample frames only; 0 at the track's end. kill_switch
  // (null: never set) is looked at before every drive request: once it is
  // nonzero, Read returns what it has delivered so far. kExtendedReadFailed
  // when a block cannot be read after the drive's retries, whatever errors
  // are ignored; the position then stays at that block. No allocation.
  size_t Read(uint8_t* dest, size_t length, const volatile int* kill_switch);

  // The next Read starts at the sector holding ms (as a seek of playback
  // lands). False, with the position unchanged, for a time outside the track.
  bool Seek(int ms);

 private:
  void Close();

  TOpenDrive drive_;
  TAlignedBuffer buffer_;
  bool buffer_abandoned_ = false;  // a request that never completed may still write into it
  uint32_t buffer_size_ = 1;
  uint8_t command_style_ = 0;
  int read_retries_ = 1;
  bool halve_near_end_ = false;  // the reader's block sizes on the CD-ROM interface's last track
  bool is_last_track_ = false;
  THungDriveKey drive_key_;
  uint32_t track_start_ = 0;   // LBA
  uint32_t track_length_ = 0;  // sectors
  uint32_t next_sector_ = 0;   // from the track's start: the first sector not in the buffer
  uint32_t held_bytes_ = 0;    // of the last block, in the buffer
  uint32_t taken_bytes_ = 0;   // of those, already delivered
};
