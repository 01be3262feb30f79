// An emulated CD drive for the test bench. It answers the MMC commands the
// plug-in sends and the CD-ROM class driver's requests, with real sense data,
// counts every request, and plays back scripted faults. It includes no Windows
// header: the Win32 glue (SPTI, IOCTLs, ASPI manager) turns its outcomes into
// DeviceIoControl results and SRB fields, and sleeps for the latency it reports.
//
// Errors the drive gives by itself:
//   unknown opcode                        CHECK CONDITION 5/20/00
//   known opcode, unsupported field       CHECK CONDITION 5/24/00 (READ CD byte 9
//                                         other than 0x10 and, with C2 pointers,
//                                         0x12, sub-channel, TOC format
//                                         other than 0 and 5, format 5 on a disc
//                                         without CD-Text)
//   LBA range reaching past the lead-out  CHECK CONDITION 5/21/00
//   audio read of a data-track sector     CHECK CONDITION 5/64/00
//   no disc (READ TOC, READ CD, CD-DA)    CHECK CONDITION 2/3A/00
//   CDB length 0, above 16 or too short   transport: ERROR_INVALID_PARAMETER, ASPI 0xE0
//   for its opcode
//   data buffer smaller than the transfer transport: ERROR_INVALID_PARAMETER, ASPI 0xE0,
//   (or direction not DataIn::Yes)        data_overrun set, nothing written
// INQUIRY and SET CD SPEED work without a disc. Zero sectors is a good, empty read.
//
// Unit attention, as a real drive raises it: after a disc is inserted or
// changed (InsertDisc, a ChangeDisc or NewSerial fault) the next SCSI command
// ends with CHECK CONDITION 6/28/00 and so reports it; after PowerOnReset
// with 6/29/00. INQUIRY is answered and leaves it pending, as SCSI requires.
// The class driver's ioctls and volume queries neither see nor clear it. The
// class driver's count of media changes (IOCTL_STORAGE_CHECK_VERIFY2) moves
// on every insertion, change and removal, unit attention raised or not. A
// scripted failure that decides a command leaves it pending too. Tests that
// need a quiet drive, one that never raises it, say so with
// SetRaisesUnitAttention(false).
// IOCTL errors: no disc ERROR_NOT_READY; range past the lead-out, sector count 0,
// track mode other than CDDA or offset not a multiple of 2048
// ERROR_INVALID_PARAMETER; data-track sector ERROR_INVALID_FUNCTION; output
// buffer too small ERROR_INSUFFICIENT_BUFFER. The CD-Text ioctl (READ TOC EX,
// format 5) fails as the class driver does when the drive refuses: a disc
// without CD-Text gives ERROR_INVALID_FUNCTION.
#pragma once

#include "disc_model.h"
#include "read_flaws.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Win32 error codes the drive reports (values of the Windows headers).
namespace drive_error {
constexpr uint32_t kInvalidFunction = 1;
constexpr uint32_t kNotReady = 21;
constexpr uint32_t kCrc = 23;
constexpr uint32_t kSectorNotFound = 27;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kSemTimeout = 121;
constexpr uint32_t kInsufficientBuffer = 122;
constexpr uint32_t kMediaChanged = 1110;
constexpr uint32_t kIoDevice = 1117;
}  // namespace drive_error

// SRB_Status values of the ASPI interface the drive's outcomes map to.
namespace aspi_code {
constexpr uint8_t kComplete = 0x01;      // SS_COMP
constexpr uint8_t kAborted = 0x02;       // SS_ABORTED
constexpr uint8_t kError = 0x04;         // SS_ERR: CHECK CONDITION, sense valid
constexpr uint8_t kNoDevice = 0x82;      // SS_NO_DEVICE
constexpr uint8_t kInvalidSrb = 0xE0;    // SS_INVALID_SRB
}  // namespace aspi_code

constexpr uint8_t kScsiGood = 0;
constexpr uint8_t kScsiCheckCondition = 2;
constexpr uint32_t kTrackModeCdda = 2;  // RAW_READ_INFO TrackMode for CD-DA

// What one request came to.
//  - win32_error != 0: the transport call itself fails with that error
//    (DeviceIoControl returns FALSE); nothing else in the outcome applies.
//  - otherwise status is the SCSI status: kScsiGood, or kScsiCheckCondition
//    with fixed-format sense (byte 0 0x70, byte 2 key, 7 additional length 10,
//    12 ASC, 13 ASCQ); for IOCTLs status stays good when win32_error is 0.
//  - aspi_status is always the SRB_Status the ASPI path reports: 1 good,
//    4 CHECK CONDITION (sense valid), anything else a manager/adapter failure
//    (then win32_error is also set, for the other transports).
//  - transferred: bytes written into the data buffer.
//  - latency_ms: how long the request should take; the glue sleeps (or lets
//    its time-out strike), the model does not.
struct ScsiOutcome {
  uint8_t status = kScsiGood;
  uint8_t sense[18] = {};
  uint32_t transferred = 0;
  uint32_t win32_error = 0;
  uint8_t aspi_status = aspi_code::kComplete;
  uint32_t latency_ms = 0;
  bool data_overrun = false;  // the buffer could not take the transfer

  bool Good() const { return win32_error == 0 && status == kScsiGood; }
  uint8_t SenseKey() const { return sense[2] & 0x0F; }
  uint8_t Asc() const { return sense[12]; }
  uint8_t Ascq() const { return sense[13]; }
};

enum class DataIn : bool { No, Yes };

enum class RequestKind {
  ReadToc,       // 0x43, format 0
  ReadCdText,    // 0x43, format 5
  SetSpeed,      // 0xBB
  ReadCd,        // 0xBE
  ReadCdda,      // 0xD8
  Inquiry,       // 0x12
  TocIoctl,      // IOCTL_CDROM_READ_TOC
  CdTextIoctl,   // IOCTL_CDROM_READ_TOC_EX, CD-Text format
  RawReadIoctl,  // IOCTL_CDROM_RAW_READ
  VolumeQuery,   // GetVolumeInformation's serial
  CheckVerifyIoctl,  // IOCTL_STORAGE_CHECK_VERIFY2
  Other,         // any other opcode (TEST UNIT READY answers; the rest 5/20/00)
  Any,           // for faults only: matches every kind
};

const char* RequestKindName(RequestKind kind);

struct RequestCounts {
  uint32_t read_toc = 0;
  uint32_t read_cd_text = 0;
  uint32_t set_speed = 0;
  uint32_t read_cd = 0;
  uint32_t read_cdda = 0;
  uint32_t inquiry = 0;
  uint32_t toc_ioctl = 0;
  uint32_t cd_text_ioctl = 0;
  uint32_t raw_read_ioctl = 0;
  uint32_t volume_query = 0;
  uint32_t check_verify_ioctl = 0;
  uint32_t other = 0;

  uint32_t Of(RequestKind kind) const;  // Any gives Total()
  uint32_t Total() const;
  uint32_t Reads() const { return read_cd + read_cdda + raw_read_ioctl; }
};

// One request as the drive saw it, for tests that check what was sent.
struct RequestRecord {
  RequestKind kind = RequestKind::Other;
  uint8_t cdb[16] = {};  // SCSI requests: the CDB bytes given (up to 16)
  unsigned cdb_length = 0;
  uint32_t data_length = 0;  // buffer size offered
  DataIn direction = DataIn::Yes;
  uint32_t lba = 0;    // reads: first sector
  uint32_t count = 0;  // reads: sectors asked for
  uint64_t disk_offset = 0;  // raw read ioctl: DiskOffset as given
  uint32_t track_mode = 0;   // raw read ioctl: TrackMode as given
  ScsiOutcome outcome;
};

// A scripted fault. It matches requests of its kind (Any: all kinds) and, when
// lba is set, only reads whose sector range holds that LBA. Matching requests
// are counted from the moment the fault is added; it fires on the nth
// (1-based) and, when repeat is set, on every later match too; otherwise it is
// used up. The first failing fault that fires decides the outcome; latency of
// every firing fault adds up and the request otherwise runs normally. A disc
// removal or change takes effect before the request it fires on is answered.
struct Fault {
  enum class Action {
    TransportError,  // win32_error (and aspi_status for the ASPI path)
    CheckCondition,  // sense key / ASC / ASCQ (IOCTLs: a Win32 error from the key)
    AspiStatus,      // aspi_status (and win32_error for the other paths)
    Latency,         // latency_ms added, request answered normally
    RemoveDisc,      // the disc is gone from this request on
    ChangeDisc,      // new_disc is inserted from this request on
    NewSerial,       // the disc in the drive takes new_serial from this request on
  };

  Action action = Action::TransportError;
  RequestKind kind = RequestKind::Any;
  std::optional<uint32_t> lba;
  uint32_t nth = 1;
  bool repeat = false;

  uint32_t win32_error = drive_error::kIoDevice;
  uint8_t aspi_status = aspi_code::kAborted;
  uint8_t sense_key = 0, asc = 0, ascq = 0;
  uint32_t latency_ms = 0;
  DiscModel new_disc;
  uint32_t new_serial = 0;

  static Fault Transport(RequestKind kind, uint32_t win32_error, uint8_t aspi_status = aspi_code::kAborted);
  static Fault Sense(RequestKind kind, uint8_t key, uint8_t asc, uint8_t ascq);
  static Fault Aspi(RequestKind kind, uint8_t aspi_status, uint32_t win32_error = drive_error::kIoDevice);
  static Fault Delay(RequestKind kind, uint32_t latency_ms);
  static Fault Remove(RequestKind kind, uint32_t nth);
  // The disc in the drive with a new serial (same layout), from the nth
  // matching request on; or another disc altogether.
  static Fault ChangeSerial(RequestKind kind, uint32_t nth, uint32_t new_serial);
  static Fault Change(RequestKind kind, uint32_t nth, DiscModel new_disc);

  // Chainable refinements: f = Fault::Sense(...).At(1000).Nth(3).Repeating();
  Fault& At(uint32_t at_lba) { lba = at_lba; return *this; }
  Fault& Nth(uint32_t n) { nth = n; return *this; }
  Fault& Repeating() { repeat = true; return *this; }
};

struct DriveIdentity {
  std::string vendor = "VANTREL";        // INQUIRY bytes 8-15, blank padded
  std::string product = "VIRTUAL CDROM";  // bytes 16-31
  std::string revision = "1.00";         // bytes 32-35
};

// Whether a new drive raises unit attention after disc changes.
constexpr bool kRaisesUnitAttentionByDefault = true;

// Every public member takes the drive's lock: the glue calls in from the
// host's thread and the reader thread at once.
class VirtualDrive {
 public:
  VirtualDrive() = default;
  explicit VirtualDrive(DriveIdentity identity) : identity_(std::move(identity)) {}

  // One SCSI command. data/data_len is the data-in buffer (may be null/0).
  ScsiOutcome Execute(const uint8_t* cdb, unsigned cdb_len, uint8_t* data, uint32_t data_len,
                      DataIn direction = DataIn::Yes);
  // IOCTL_CDROM_READ_TOC: writes the TOC's valid bytes (transferred says how
  // many); the rest of toc is left as it was.
  ScsiOutcome ReadTocIoctl(TDiscTOC& toc);
  // IOCTL_CDROM_READ_TOC_EX with the CD-Text format: the format-5 answer
  // (header and packs) cut to out_len bytes.
  ScsiOutcome ReadCdTextIoctl(uint8_t* out, uint32_t out_len);
  // IOCTL_CDROM_RAW_READ with the RAW_READ_INFO fields as given.
  ScsiOutcome RawReadIoctl(uint64_t disk_offset, uint32_t sector_count, uint32_t track_mode, uint8_t* out,
                           uint32_t out_len);
  // The volume serial as GetVolumeInformation reports it; no disc gives
  // win32_error ERROR_NOT_READY.
  ScsiOutcome QueryVolume(uint32_t& serial);
  // IOCTL_STORAGE_CHECK_VERIFY2: the class driver's count of media changes
  // (transferred 4); no disc gives win32_error ERROR_NOT_READY.
  ScsiOutcome CheckVerifyIoctl(uint32_t& media_change_count);

  void InsertDisc(DiscModel disc);
  // A quiet drive (false) raises no unit attention and drops one pending.
  void SetRaisesUnitAttention(bool raises);
  // Power on or a bus reset: unit attention 6/29/00 (unless quiet).
  void PowerOnReset();
  bool UnitAttentionPending() const;
  void EjectDisc();
  bool HasDisc() const;
  uint32_t VolumeSerial() const;  // 0 without a disc; not counted, no faults
  std::optional<DiscModel> Disc() const;
  DriveIdentity Identity() const;
  // Audio comes back moved by frames, as from a real drive with that read
  // offset: asked for frame p, the drive returns the disc's frame p - frames,
  // silence where that lies outside the disc. 0 (the default) reads true.
  void SetReadOffset(int32_t frames);
  // What the drive gets wrong reading the disc (read_flaws.h); from now on,
  // with no sector read yet and an empty cache. The default has no flaws and
  // gives C2 pointers (READ CD byte 9 0x12) and MODE SENSE's page 2Ah.
  void SetReadFlaws(ReadFlaws flaws);
  uint32_t DiscReadsOf(uint32_t lba) const;  // of a flawed sector: times read from the disc

  // Read speed of the last SET CD SPEED, empty before the first.
  std::optional<uint16_t> LastReadSpeed() const;

  RequestCounts Counts() const;
  // The last kLogLimit requests, oldest first.
  std::vector<RequestRecord> Log() const;
  // Clears counts, log and the recorded speed.
  void ResetCounts();

  void AddFault(Fault fault);
  void ClearFaults();
  size_t FaultCount() const;  // faults not yet used up

  static constexpr size_t kLogLimit = 4096;

 private:
  struct ArmedFault {
    Fault fault;
    uint32_t matches = 0;
  };

  ScsiOutcome ExecuteLocked(const uint8_t* cdb, unsigned cdb_len, uint8_t* data, uint32_t capacity,
                            RequestRecord& record);
  ScsiOutcome ReadTocLocked(const uint8_t* cdb, uint8_t* data, uint32_t capacity);
  ScsiOutcome ReadCdTextLocked(uint32_t allocation, uint8_t* data, uint32_t capacity);
  // with_c2: each sector followed by its 294 bytes of C2 pointers.
  ScsiOutcome ReadSectorsLocked(uint32_t lba, uint32_t count, uint8_t* data, uint32_t capacity,
                                bool with_c2 = false);
  ScsiOutcome ModeSenseLocked(const uint8_t* cdb, uint8_t* data, uint32_t capacity);
  ScsiOutcome GetConfigurationLocked(const uint8_t* cdb, uint8_t* data, uint32_t capacity);
  // The disc's audio of sectors inside it, as the drive reads them with no offset.
  bool DiscAudioLocked(uint32_t lba, uint32_t count, uint8_t* data) const;
  bool ShiftedAudioLocked(uint32_t lba, uint32_t count, uint8_t* data) const;
  ScsiOutcome InquiryLocked(const uint8_t* cdb, uint8_t* data, uint32_t capacity);
  // The volume query's serial or the check-verify ioctl's count of the disc
  // in the drive; ERROR_NOT_READY without one.
  ScsiOutcome NumberOfDiscLocked(RequestKind kind, uint32_t& number);
  // Applies the faults that fire for this request; true when one of them
  // decides the outcome.
  bool ApplyFaults(const RequestRecord& record, uint32_t span, ScsiOutcome& outcome);
  void Finish(RequestRecord& record, const ScsiOutcome& outcome);
  void RaiseUnitAttentionLocked(uint8_t asc);

  mutable std::mutex mutex_;
  DriveIdentity identity_;
  std::optional<DiscModel> disc_;
  bool raises_unit_attention_ = kRaisesUnitAttentionByDefault;
  std::optional<uint8_t> unit_attention_asc_;  // pending unit attention
  uint32_t media_changes_ = 0;  // the class driver's count
  std::optional<uint16_t> last_read_speed_;
  int32_t read_offset_ = 0;
  FlawedReads flaws_;
  RequestCounts counts_;
  std::deque<RequestRecord> log_;
  std::vector<ArmedFault> faults_;
};
