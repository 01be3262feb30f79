// One reader of one track: its own open drive, its own read buffer, the
// description of the disc it was opened on and its position. Play's reader
// thread and every extended read each own one, and use it from one thread
// at a time. Portable: it works through a drive table alone.
//
// Open is the one setup (open the drive, the TOC, the track check, the
// speed, the buffer and a trial read). ReadBlock is the one block read: the
// retry rule over the table, the verdict on a read that did not deliver,
// and the check that the disc is still the one the reader was opened on
// (after a medium change the TOC is read again; another disc, or none, ends
// the read). Read delivers the samples as a byte stream from any sample
// frame, so a caller may start between sectors (a read offset) and take
// pieces of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/aligned_buffer.h"
#include "device/drive_capabilities.h"
#include "device/drive_ops.h"
#include "disc/drive_discs.h"
#include "playback/hung_drives.h"
#include "playback/sector_agreement.h"
#include "disc/secure_read_report.h"

enum class TPreparation {
  NextAttempt,    // this interface failed; another may be tried
  LeaveAttempts,  // no interface can read the track (see the result of Open)
  Prepared,       // the drive is open at the track's first sector: ready to read
};

// A full-buffer trial read that succeeded, so that Play tries a drive and a
// buffer size only once: a drive reached by adapter is remembered by its
// address, any other by its letter.
constexpr uint16_t kNoTestedAddress = 0xFFFF;
struct TProvenTrial {
  std::string drive;                   // SPTI, Win32
  uint16_t address = kNoTestedAddress;  // ASPI: adapter x 256 + target
  uint32_t buffer_size = 0;            // 0: none
};

// One attempt to open a track through one interface, with the drive's read
// options.
struct TTrackReaderSetup {
  const TDriveOps* drive_ops = nullptr;  // null: the interface names no table
  TDriveAddress address;
  uint32_t serial = 0;        // the disc's volume serial; 0 when the system reports none
  uint16_t buffer_mask = 0;   // the alignment the drive's read buffers need
  uint32_t track = 0;
  uint32_t buffer_size = 1;   // sectors per read (UsableBufferSize)
  uint8_t command_style = 0;
  uint16_t speed = 0;
  int read_retries = 1;
  bool ignore_read_errors = false;
  THungDriveKey drive_key;    // marked hung when the drive stops answering
  // The drive's published disc is taken while it is still in the drive, and
  // a TOC read is published for the drive, so that whoever meets a new disc
  // first (Play, a ripper, a title) reads it once for all (read_toc_again:
  // read even so, through this interface). Play's trial read is skipped for
  // a drive and buffer size in proven, which a full-buffer trial fills in;
  // without proven (an extended read) the trial is always made.
  bool read_toc_again = false;
  TProvenTrial* proven = nullptr;
  // Every sector delivered is one two reads agreed on (secure_block_read.cpp):
  // an extended read's choice; Play never sets it.
  bool secure = false;
  // What earlier secure reads found the drive to do; a secure read asks the
  // drive what is not known yet (Capabilities() then has it).
  TDriveCapabilities capabilities;
};

// How reading one block ended.
enum class TBlockRead {
  Done,     // the buffer holds the block, or the failure was passed over
  Stopped,  // the caller no longer wants the data (Stop, a kill switch)
  Fatal,    // the read ends; message says why (empty: end without a message)
};

// What a byte stream read answers when a sector cannot be read.
constexpr size_t kTrackReadFailed = static_cast<size_t>(-1);

class TTrackReader {
 public:
  TTrackReader() = default;
  ~TTrackReader();  // closes the drive and releases the buffer
  TTrackReader(const TTrackReader&) = delete;
  TTrackReader& operator=(const TTrackReader&) = delete;

  // The one setup. Prepared leaves the drive open, the buffer zeroed and
  // the stream at the track's first sample; otherwise nothing stays open,
  // message says why (as the table words the failed step; empty when the
  // failure is not shown) and result is Play's answer: -1 for a track not
  // on the disc, else -2. A drive that stops answering is marked hung and
  // the attempts are left. Silent.
  TPreparation Open(const TTrackReaderSetup& setup, std::string& message, int& result);
  void Close();

  const TDiscRef& Disc() const { return disc_; }
  const char* DriveName() const { return drive_.name; }
  uint32_t Track() const { return track_; }
  // The open drive's vendor, product and revision (one INQUIRY): a drive's
  // read offset is looked up by them.
  TDriveOutcome Identity(TDriveIdentity& identity) const { return InquireDrive(drive_, identity); }
  uint32_t TrackStart() const { return track_start_; }    // LBA
  uint32_t TrackSectors() const { return track_length_; }
  bool IsLastTrack() const { return is_last_track_; }
  uint32_t BufferSectors() const { return buffer_size_; }
  const uint8_t* Buffer() const { return buffer_.Data(); }

  // Sectors of the next block from lba when remaining sectors are left:
  // at most the buffer, and on a table whose streaming errors are judged
  // by code halving as the last track's end nears.
  uint32_t BlockSectors(uint32_t remaining) const;

  // Reads count sectors (at most BufferSectors) from lba into the buffer.
  // keep_going(context) is asked between attempts and after a failure
  // (null: always go on). every_failure_fatal: no failure is passed over,
  // whatever errors are ignored (a rip must never take what a failed read
  // left in the buffer). After a medium change the disc is checked: the
  // same disc goes on, another or none is Fatal without a message, from
  // then on for every block.
  TBlockRead ReadBlock(uint32_t lba, uint32_t count, bool every_failure_fatal, bool (*keep_going)(const void*),
                       const void* context, std::string& message);
  // A request never completed: the buffer is the manager's from now on.
  bool RequestAbandoned() const { return buffer_abandoned_; }
  // What the drive was found to do, with what Open asked it.
  const TDriveCapabilities& Capabilities() const { return secure_.drive; }
  // What the secure read met since Open (secure false when it is not one).
  const TSecureReadReport& SecureReport() const { return secure_.report; }
  // The first sector that never agreed (kNoSector: none), and how many
  // needed reading again.
  static constexpr uint32_t kNoSector = UINT32_MAX;
  uint32_t UnreadableSector() const { return secure_.unreadable_lba; }
  uint32_t SectorsReread() const { return secure_.report.sectors_reread; }

  // The byte stream: up to length bytes from where the last call ended
  // (any length; a piece of a sample frame is followed by its rest), 0 only
  // at the stream's end. kill_switch (null: never set) is looked at before
  // every drive request: once it is nonzero, Read returns what it has
  // delivered so far. kTrackReadFailed when a block cannot be read after
  // the drive's retries, whatever errors are ignored, or when the disc is
  // no longer the one the reader was opened on; the position then stays.
  size_t Read(uint8_t* dest, size_t length, const volatile int* kill_switch);
  // The stream from sample frame skip_frames of sector first_lba, over
  // sectors sectors; after Open it is the whole track. False, with the
  // stream unchanged, for an empty stretch or a skip of a whole sector or
  // more.
  bool StreamFrom(uint32_t first_lba, uint32_t sectors, uint32_t skip_frames);
  // The stream goes on at the sector of the track holding ms (as a seek of
  // playback lands). False, with the position unchanged, for a time
  // outside the track.
  bool SeekTrack(int ms);

 private:
  TPreparation Fail(const TTrackReaderSetup& setup, TDriveStep step, const TDriveOutcome& outcome,
                    std::string& message);
  bool ReadTheToc(const TTrackReaderSetup& setup, TDriveOutcome& outcome);
  bool TrialNeeded(const TTrackReaderSetup& setup) const;
  void MarkTrial(const TTrackReaderSetup& setup) const;
  // After a medium change: false when the disc is not the one opened on.
  bool StillTheSameDisc();
  // One read of count sectors into dest (dest_bytes its transfer length)
  // with the retry rule, the verdict and the disc check: the block read of
  // a reader that takes sectors as they come.
  TBlockRead ReadOnce(uint32_t lba, uint32_t count, uint8_t* dest, uint32_t dest_bytes, bool with_c2,
                      bool every_failure_fatal, bool (*keep_going)(const void*), const void* context,
                      std::string& message);

  // Secure reading (secure_block_read.cpp).
  uint32_t ReadBufferBytes(const TTrackReaderSetup& setup) const;
  bool PrepareSecureRead(const TTrackReaderSetup& setup);
  void AskDrive(TDriveCapabilities& known);
  TBlockRead SecureReadBlock(uint32_t lba, uint32_t count, bool (*keep_going)(const void*), const void* context,
                             std::string& message);
  TBlockRead FirstPass(uint32_t lba, uint32_t count, bool (*keep_going)(const void*), const void* context,
                       std::string& message);
  TBlockRead DefeatCache(uint32_t lba, bool (*keep_going)(const void*), const void* context, std::string& message);
  // Reads the sector again until two reads agree; agreed tells whether
  // they did, and then sector holds their samples.
  TBlockRead SettleSector(uint32_t lba, uint8_t* sector, bool first_flagged, bool& agreed,
                          bool (*keep_going)(const void*), const void* context, std::string& message);

  TOpenDrive drive_;
  TAlignedBuffer buffer_;
  bool buffer_abandoned_ = false;  // a request that never completed may still write into it
  TDiscRef disc_;                  // the disc the reader was opened on
  uint32_t change_count_ = 0;      // the drive's medium-change count the disc is known under
  bool disc_gone_ = false;         // another disc, or none, since
  uint32_t buffer_size_ = 1;
  uint8_t command_style_ = 0;
  int read_retries_ = 1;
  bool ignore_read_errors_ = false;
  bool is_last_track_ = false;
  THungDriveKey drive_key_;
  uint32_t track_ = 0;
  uint32_t track_start_ = 0;   // LBA
  uint32_t track_length_ = 0;  // sectors
  // The byte stream: the sectors [next_lba_, end_lba_) still to read, and
  // of the block in the buffer the bytes held and those already delivered.
  uint32_t next_lba_ = 0;
  uint32_t end_lba_ = 0;
  uint32_t held_bytes_ = 0;
  uint32_t taken_bytes_ = 0;
  uint32_t skip_bytes_ = 0;  // of the next block, not to be delivered

  // A secure read's own state, made at Open: nothing is allocated per block.
  struct TSecureState {
    bool on = false;
    TDriveCapabilities drive;
    bool use_c2 = false;             // the drive gives pointers, and this interface can ask for them
    TAlignedBuffer scratch;          // a buffer's worth with pointers: re-reads, cache defeat
    TAlignedBuffer first_pass;       // without pointers: a stretch's sectors as the first pass read them
    uint32_t stretch_start = 0;
    uint32_t stretch_end = 0;        // the first pass is known for [start, end)
    std::vector<uint8_t> copies;     // the reads of one sector being settled
    std::vector<TSectorCopy> copy_list;
    std::unique_ptr<bool[]> flagged;  // of the block in the buffer, by its C2 pointers
    size_t read_limit = 0;
    uint32_t good_sectors = 0;       // of the last block: the leading sectors agreed on
    uint32_t unreadable_lba = UINT32_MAX;  // a sector that never agreed: it fails at once
    TSecureReadReport report;
  };
  TSecureState secure_;
};
