// One table of drive operations for each way of reaching a drive: ASPI, the
// SCSI pass-through (SPTI), the CD-ROM class driver ("Win32"), and in tests
// the virtual drive. Play setup, the disc probe and the reader work through
// this table alone; what differs between the ways (texts, retry rule, which
// failures count) is data or a function of the table, not a branch of theirs.
//
// The seam, in full:
//  - Open gives the opaque state of one open drive, or an outcome saying why
//    not. Whoever opened it calls Close once, on any thread, when no request
//    of the drive runs any more.
//  - ReadToc, SetSpeed, ReadSectors and Inquiry send one request each (and
//    ReadCdText two: the header, then the answer) and
//    wait for it on the calling thread. One thread uses a state at a time.
//  - ReadSectors makes one attempt; ReadSectorsWithRetries below applies the
//    one retry rule of read_retry.h over it. Callers go through the functions
//    below, which also send a request again after unit attention and raise
//    the drive's medium-change count when it says its disc changed
//    (medium_changes.h), and mark every request as under way until then.
//  - An Abandoned outcome means the request never completed: its data buffer
//    may still be written, so the caller must not free it, and Close keeps
//    what the request used.
// Adding an operation is one more field here and one function per table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/drive_identity.h"
#include "device/drive_outcome.h"
#include "device/read_retry.h"
#include "device/toc.h"

// The opaque state of an open drive (for the system's transports the device
// handle itself). Kept as an integer so that holders need no Windows header.
using TDriveState = intptr_t;
constexpr TDriveState kNoDeviceHandle = -1;

// Where a drive is, and what it is opened for.
struct TDriveAddress {
  std::string drive;  // "D:"
  // ASPI reaches the drive by adapter and target: set only when the drive's
  // settings name an entry of the ASPI device table.
  bool aspi_device_known = false;
  uint8_t aspi_adapter = 0;
  uint8_t aspi_target = 0;
  // Opened for one request and closed again (the disc probe's TOC, the
  // CD-Text read): asks the system only for what that request needs.
  bool single_request = false;
};

// What a sector read is for. The class driver's table reads a trial with its
// own raw-read request and streams through the pass-through request.
enum class TReadUse : uint8_t { Trial, Stream };

struct TSectorRead {
  uint32_t lba = 0;
  uint32_t count = 0;             // sectors asked for
  uint8_t* buffer = nullptr;      // where they land
  uint32_t buffer_bytes = 0;      // at least count x 2352; the transfer length sent
  uint8_t command_style = 0;      // READ CD or READ CD-DA, where the table honours it
  TReadUse use = TReadUse::Stream;
  // READ CD with each sector's C2 error pointers after it (2646 bytes a
  // sector), on a table that gives_c2 only.
  bool with_c2 = false;
};

// The step of playback a failure belongs to, for its text.
enum class TDriveStep : uint8_t { Open, ReadToc, TrialRead, StreamRead };

struct TDriveOps {
  const char* name;  // "ASPI", "SPTI", "Win32"

  // Which failed read attempts are repeated.
  TRetryOn retry_on;
  // The drive is reached by ASPI adapter and target (its buffers follow the
  // adapter's alignment; a trial read is remembered by address), not by its
  // drive letter.
  bool by_adapter;
  // False: the trial read's outcome changes nothing (the class driver's raw
  // read may fail where its streaming reads work).
  bool trial_read_counts;
  // Streaming reads fail only with system errors, judged by their code; the
  // last track is read in halving blocks so that the end is reached gently.
  bool stream_errors_by_code;
  // A read may ask for the C2 error pointers (READ CD's error field); the
  // class driver's reads cannot return them.
  bool gives_c2;
  // What a TOC reply with more than 99 tracks, and a trial buffer that cannot
  // be had, come to on this way; their texts are then the usual ones.
  TDriveOutcome unusable_toc;
  TDriveOutcome no_memory;

  TDriveOutcome (*Open)(const TDriveAddress& address, TDriveState& state);
  TDriveOutcome (*ReadToc)(TDriveState state, TDiscTOC& toc);
  // Null where no speed is set. Only a drive that stopped answering matters
  // in its outcome: a drive that refuses still plays at its own speed.
  TDriveOutcome (*SetSpeed)(TDriveState state, uint16_t read_speed);
  TDriveOutcome (*ReadSectors)(TDriveState state, const TSectorRead& read);
  // The 36 bytes of standard INQUIRY data.
  TDriveOutcome (*Inquiry)(TDriveState state, uint8_t data[36]);
  // The disc's CD-Text packs (READ TOC/PMA/ATIP format 5), header removed:
  // the header first for the length, then the whole answer. A disc without
  // CD-Text is refused as the drive refuses it.
  TDriveOutcome (*ReadCdText)(TDriveState state, std::vector<uint8_t>& packs);
  // A command whose short answer (length bytes) goes into data: MODE SENSE
  // of the capabilities page, GET CONFIGURATION; null where the way cannot
  // send one.
  TDriveOutcome (*SmallRequest)(TDriveState state, const uint8_t* cdb, uint8_t cdb_length, uint8_t* data,
                                uint16_t length);
  void (*Close)(TDriveState state);

  // The message shown for a failed step; empty when the failure is not shown.
  std::string (*Describe)(TDriveStep step, const TDriveOutcome& outcome);

  // The class driver's own count of the drive's media changes; null where
  // the way has none. It also moves for a change whose unit attention the
  // class driver met itself, which no request of ours then hears of.
  TDriveOutcome (*MediaChangeCount)(TDriveState state, uint32_t& count);
};

// A drive and its open state; kNoDeviceHandle while closed.
struct TOpenDrive {
  const TDriveOps* ops = nullptr;
  TDriveState state = kNoDeviceHandle;
  char name[3] = {};  // "D:": whose medium-change count its requests raise

  bool IsOpen() const { return ops && state != kNoDeviceHandle; }
};

// Opens address through ops; on failure drive stays closed.
TDriveOutcome OpenDrive(const TDriveOps& ops, const TDriveAddress& address, TOpenDrive& drive);
// Closes an open drive and marks it closed; nothing for a closed one.
void CloseDrive(TOpenDrive& drive);

// READ TOC into toc; a reply that lists more than 99 tracks fails as the
// table's unusable_toc, and toc is then not to be used. changes_met (when
// given) counts the medium changes the read itself met, so that the caller
// can tell them from changes other requests met meanwhile. Where the table
// has the class driver's count it is asked first, and a change it tells
// counts as met by the read.
TDriveOutcome ReadUsableToc(const TOpenDrive& drive, TDiscTOC& toc, uint32_t* changes_met = nullptr);
// SET CD SPEED where the table sets one (else Done).
TDriveOutcome SetDriveSpeed(const TOpenDrive& drive, uint16_t read_speed);
// The drive's vendor, product and revision, from its INQUIRY data.
TDriveOutcome InquireDrive(const TOpenDrive& drive, TDriveIdentity& identity);
// The capabilities page (kCapabilitiesLength bytes), and the CD Read feature
// (kConfigurationLength bytes); refused where the table sends neither.
TDriveOutcome DriveCapabilitiesPage(const TOpenDrive& drive, uint8_t* data);
TDriveOutcome DriveCdReadFeature(const TOpenDrive& drive, uint8_t* data);
// The disc's CD-Text packs (the table's ReadCdText).
TDriveOutcome ReadDriveCdText(const TOpenDrive& drive, std::vector<uint8_t>& packs);

// The drive's medium-change count as a reader compares it after a read:
// the class driver's count asked first where the table has one (one more
// request), then every request of the drive under way waited for, so that
// a change another thread met while the read was in the drive is counted.
uint32_t SettledChangeCount(const TOpenDrive& drive);

// The read with the one retry rule; keep_going(context) is asked between
// attempts (null: always go on).
TDriveOutcome ReadSectorsWithRetries(const TOpenDrive& drive, const TSectorRead& read, int read_retries,
                                     bool (*keep_going)(const void*) = nullptr, const void* context = nullptr);
