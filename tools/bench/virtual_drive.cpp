/*
 * Answers SCSI commands and class driver ioctls from a disc model in memory, with faults on
 * demand. A request takes the lock, fills a RequestRecord and passes ApplyFaults, which may change
 * the disc or settle the outcome; if it settles nothing, a handler whose name ends in Locked
 * builds the answer. Finish then counts and logs the request, failed or not. SCSI and ioctl reads
 * of audio meet in ReadSectorsLocked, which joins disc audio, read offset, flaws and cache.
 * Latency is only reported in the outcome: nothing here waits.
 */
#include "virtual_drive.h"

#include "cue_image.h"
#include "sector_pattern.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kRawReadSectorBytes = 2048;  // RAW_READ_INFO counts DiskOffset in these
constexpr uint32_t kInquiryBytes = 36;

// A refusal by the drive itself: it fills in status and sense but leaves win32_error at its
// default. The ioctl methods translate the sense into a Win32 error afterwards.
ScsiOutcome CheckCondition(uint8_t key, uint8_t asc, uint8_t ascq) {
  ScsiOutcome outcome;
  outcome.status = kScsiCheckCondition;
  outcome.aspi_status = aspi_code::kError;
  outcome.sense[0] = 0x70;  // current error, fixed format
  outcome.sense[2] = key & 0x0F;
  outcome.sense[7] = 10;  // additional sense length: bytes 8-17
  outcome.sense[12] = asc;
  outcome.sense[13] = ascq;
  return outcome;
}

// A failure without an answer from the drive, so status and sense keep their defaults.
ScsiOutcome TransportFailure(uint32_t win32_error, uint8_t aspi_status) {
  ScsiOutcome outcome;
  outcome.win32_error = win32_error;
  outcome.aspi_status = aspi_status;
  return outcome;
}

// For an answer larger than the caller's buffer. The handlers return it before copying anything,
// and data_overrun lets RawReadIoctl choose an error code of its own.
ScsiOutcome Overrun() {
  ScsiOutcome outcome = TransportFailure(drive_error::kInvalidParameter, aspi_code::kInvalidSrb);
  outcome.data_overrun = true;
  return outcome;
}

// Sense 5/24/00: illegal request, invalid field in CDB.
ScsiOutcome InvalidField() { return CheckCondition(5, 0x24, 0); }

constexpr uint8_t kSenseUnitAttention = 6;
constexpr uint8_t kAscMediumMayHaveChanged = 0x28;
constexpr uint8_t kAscPowerOnOrReset = 0x29;

// What the CD-ROM class driver makes of sense data when it answers an ioctl.
uint32_t Win32ErrorOfSense(uint8_t key, uint8_t asc) {
  switch (key) {
    case 2: return drive_error::kNotReady;
    case 3: return drive_error::kCrc;
    // 21h is a block address out of range, hence a bad parameter; other illegal requests look like
    // a function the drive lacks.
    case 5: return asc == 0x21 ? drive_error::kInvalidParameter : drive_error::kInvalidFunction;
    case 6: return drive_error::kMediaChanged;
    default: return drive_error::kIoDevice;
  }
}

// Requests that come through the class driver, whose callers see a Win32 error. ApplyFaults adds
// one to injected sense data for these kinds.
bool IsIoctlKind(RequestKind kind) {
  return kind == RequestKind::TocIoctl || kind == RequestKind::CdTextIoctl || kind == RequestKind::RawReadIoctl || kind == RequestKind::VolumeQuery ||
         kind == RequestKind::CheckVerifyIoctl;
}

// CD-Text reads come out as ReadToc here, since telling them apart takes more than the opcode;
// Execute refines the kind.
RequestKind KindOfOpcode(uint8_t opcode) {
  switch (opcode) {
    case 0x43: return RequestKind::ReadToc;
    case 0xBB: return RequestKind::SetSpeed;
    case 0xBE: return RequestKind::ReadCd;
    case 0xD8: return RequestKind::ReadCdda;
    case 0x12: return RequestKind::Inquiry;
    default: return RequestKind::Other;  // MODE SENSE (10) among them
  }
}

// CDB length each opcode needs; 6 for those the drive does not know.
unsigned CdbLengthOf(uint8_t opcode) {
  switch (opcode) {
    case 0x43:
    case 0x46:
    case 0x5A: return 10;
    case 0xBB:
    case 0xBE:
    case 0xD8: return 12;
    default: return 6;
  }
}

constexpr unsigned kTocFormatCdText = 5;

// The TOC format a READ TOC asks for: byte 2, or the older place in byte 9.
unsigned TocFormat(const uint8_t* cdb) {
  unsigned format = cdb[2] & 0x0F;
  // Byte 9 counts only when byte 2 gives 0: 0x40 there means format 1, 0x80 format 2.
  return format == 0 ? cdb[9] >> 6 : format;
}

uint32_t BigEndian32(const uint8_t* p) {
  // The casts matter: a byte of 0x80 or more shifted by 24 as a plain int would not fit.
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Fixed-width text without a terminator: "ABC" in a width of 4 becomes "ABC ", and longer text is
// cut.
void CopyPadded(uint8_t* out, size_t width, const std::string& text) {
  std::memset(out, ' ', width);
  std::memcpy(out, text.data(), std::min(width, text.size()));
}

// The remaining fields keep their defaults, so each factory below sets just what its action uses.
Fault FaultOf(Fault::Action action, RequestKind kind) {
  Fault fault;
  fault.action = action;
  fault.kind = kind;
  return fault;
}

}  // namespace

// Without a default case a compiler can warn when a new kind is left out here.
const char* RequestKindName(RequestKind kind) {
  switch (kind) {
    case RequestKind::ReadToc: return "READ TOC";
    case RequestKind::ReadCdText: return "READ TOC (CD-Text)";
    case RequestKind::SetSpeed: return "SET CD SPEED";
    case RequestKind::ReadCd: return "READ CD";
    case RequestKind::ReadCdda: return "READ CD-DA";
    case RequestKind::Inquiry: return "INQUIRY";
    case RequestKind::TocIoctl: return "TOC ioctl";
    case RequestKind::CdTextIoctl: return "CD-Text ioctl";
    case RequestKind::RawReadIoctl: return "raw read ioctl";
    case RequestKind::VolumeQuery: return "volume query";
    case RequestKind::CheckVerifyIoctl: return "check-verify ioctl";
    case RequestKind::Other: return "other";
    case RequestKind::Any: return "any";
  }
  return "?";
}

uint32_t RequestCounts::Of(RequestKind kind) const {
  switch (kind) {
    case RequestKind::ReadToc: return read_toc;
    case RequestKind::ReadCdText: return read_cd_text;
    case RequestKind::SetSpeed: return set_speed;
    case RequestKind::ReadCd: return read_cd;
    case RequestKind::ReadCdda: return read_cdda;
    case RequestKind::Inquiry: return inquiry;
    case RequestKind::TocIoctl: return toc_ioctl;
    case RequestKind::CdTextIoctl: return cd_text_ioctl;
    case RequestKind::RawReadIoctl: return raw_read_ioctl;
    case RequestKind::VolumeQuery: return volume_query;
    case RequestKind::CheckVerifyIoctl: return check_verify_ioctl;
    case RequestKind::Other: return other;
    // Any has no counter of its own and stands for the sum.
    case RequestKind::Any: return Total();
  }
  return 0;
}

uint32_t RequestCounts::Total() const {
  // A new counter has to be added here too, or Of(Any) would leave it out.
  return read_toc + read_cd_text + set_speed + read_cd + read_cdda + inquiry + toc_ioctl + cd_text_ioctl +
         raw_read_ioctl + volume_query + check_verify_ioctl + other;
}

Fault Fault::Transport(RequestKind kind, uint32_t win32_error, uint8_t aspi_status) {
  Fault fault = FaultOf(Action::TransportError, kind);
  fault.win32_error = win32_error;
  fault.aspi_status = aspi_status;
  return fault;
}

Fault Fault::Sense(RequestKind kind, uint8_t key, uint8_t asc, uint8_t ascq) {
  Fault fault = FaultOf(Action::CheckCondition, kind);
  fault.sense_key = key;
  fault.asc = asc;
  fault.ascq = ascq;
  return fault;
}

// ApplyFaults treats this action just like TransportError; the separate action only keeps the two
// apart by name.
Fault Fault::Aspi(RequestKind kind, uint8_t aspi_status, uint32_t win32_error) {
  Fault fault = Transport(kind, win32_error, aspi_status);
  fault.action = Action::AspiStatus;
  return fault;
}

Fault Fault::Delay(RequestKind kind, uint32_t latency_ms) {
  Fault fault = FaultOf(Action::Latency, kind);
  fault.latency_ms = latency_ms;
  return fault;
}

Fault Fault::Remove(RequestKind kind, uint32_t nth) { return FaultOf(Action::RemoveDisc, kind).Nth(nth); }

Fault Fault::ChangeSerial(RequestKind kind, uint32_t nth, uint32_t new_serial) {
  Fault fault = FaultOf(Action::NewSerial, kind).Nth(nth);
  fault.new_serial = new_serial;
  return fault;
}

Fault Fault::Change(RequestKind kind, uint32_t nth, DiscModel new_disc) {
  Fault fault = FaultOf(Action::ChangeDisc, kind).Nth(nth);
  fault.new_disc = std::move(new_disc);
  return fault;
}

// Entry for SCSI commands. The record is filled before the faults run, because they match on its
// kind, LBA and count. A request that fails, even for an unusable CDB, still reaches Finish.
ScsiOutcome VirtualDrive::Execute(const uint8_t* cdb, unsigned cdb_len, uint8_t* data, uint32_t data_len,
                                  DataIn direction) {
  std::lock_guard<std::mutex> lock(mutex_);
  RequestRecord record;
  record.direction = direction;
  record.data_length = data_len;
  record.cdb_length = cdb_len;
  // A CDB longer than the record can hold is refused, not cut, so a logged CDB is complete.
  bool usable_cdb = cdb != nullptr && cdb_len > 0 && cdb_len <= sizeof record.cdb;
  if (usable_cdb) {
    std::memcpy(record.cdb, cdb, cdb_len);
    record.kind = KindOfOpcode(cdb[0]);
    // The length test comes first because TocFormat reads up to byte 9.
    if (record.kind == RequestKind::ReadToc && cdb_len >= 10 && TocFormat(cdb) == kTocFormatCdText)
      record.kind = RequestKind::ReadCdText;
    if ((record.kind == RequestKind::ReadCd || record.kind == RequestKind::ReadCdda) && cdb_len >= 12) {
      record.lba = BigEndian32(cdb + 2);
      // READ CD has a 24-bit count in bytes 6 to 8. Reading four bytes from byte 5 and masking
      // drops byte 5: 00 00 00 1B gives 27. READ CD-DA has a 32-bit count in bytes 6 to 9.
      record.count = record.kind == RequestKind::ReadCd ? BigEndian32(cdb + 5) & 0xFFFFFF : BigEndian32(cdb + 6);
    }
  }
  // A capacity of 0 turns an answer with data into an overrun, so the handlers never write through
  // a null buffer or into one not meant for input.
  uint32_t capacity = direction == DataIn::Yes && data != nullptr ? data_len : 0;

  ScsiOutcome outcome;
  if (!usable_cdb) {
    outcome = TransportFailure(drive_error::kInvalidParameter, aspi_code::kInvalidSrb);
  } else if (!ApplyFaults(record, record.count, outcome)) {
    // Saved because the answer below replaces the whole outcome; the fault latency is added to the
    // answer's own at the end.
    uint32_t latency = outcome.latency_ms;
    // A pending unit attention is reported in place of the command and is cleared by that, so the
    // same command sent again is carried out. INQUIRY is answered normally and leaves it pending.
    if (unit_attention_asc_ && record.kind != RequestKind::Inquiry) {
      outcome = CheckCondition(kSenseUnitAttention, *unit_attention_asc_, 0);
      unit_attention_asc_.reset();
    } else {
      outcome = ExecuteLocked(cdb, cdb_len, data, capacity, record);
    }
    outcome.latency_ms += latency;
  }
  Finish(record, outcome);
  return outcome;
}

ScsiOutcome VirtualDrive::ExecuteLocked(const uint8_t* cdb, unsigned cdb_len, uint8_t* data, uint32_t capacity,
                                        RequestRecord& record) {
  // The handlers index the CDB without further checks and rely on this length test. Execute has
  // already made sure there is a first byte.
  if (cdb_len < CdbLengthOf(cdb[0])) return TransportFailure(drive_error::kInvalidParameter, aspi_code::kInvalidSrb);
  switch (cdb[0]) {
    case 0x43:
      return ReadTocLocked(cdb, data, capacity);
    case 0xBB:
      // Kept for LastReadSpeed alone; it does not change the latency of reads.
      last_read_speed_ = static_cast<uint16_t>(cdb[2] << 8 | cdb[3]);
      return ScsiOutcome{};
    case 0xBE: {
      unsigned sector_type = (cdb[1] >> 2) & 7;  // 0 any, 1 CD-DA
      // 0x10 in byte 9 asks for user data alone, 0x12 for user data and C2 pointers. On a drive
      // without C2, 0x12 fails the test below like any other value.
      bool with_c2 = cdb[9] == 0x12 && flaws_.Flaws().c2 != C2Pointers::None;
      // The low bits of byte 10 select subchannel data, which this drive does not give.
      if (sector_type > 1 || (cdb[9] != 0x10 && !with_c2) || (cdb[10] & 7) != 0) return InvalidField();
      return ReadSectorsLocked(record.lba, record.count, data, capacity, with_c2);
    }
    case 0xD8:
      if (cdb[10] != 0) return InvalidField();
      return ReadSectorsLocked(record.lba, record.count, data, capacity);
    case 0x12:
      return InquiryLocked(cdb, data, capacity);
    case 0x5A:
      return ModeSenseLocked(cdb, data, capacity);
    case 0x46:
      return GetConfigurationLocked(cdb, data, capacity);
    case 0x00:  // TEST UNIT READY
      // 2/3A is not ready, medium not present.
      return disc_ ? ScsiOutcome{} : CheckCondition(2, 0x3A, 0);
    default:
      return CheckCondition(5, 0x20, 0);
  }
}

ScsiOutcome VirtualDrive::ReadTocLocked(const uint8_t* cdb, uint8_t* data, uint32_t capacity) {
  unsigned format = TocFormat(cdb);
  // The allocation length is the most the host wants, not what it must get.
  uint32_t allocation = uint32_t{cdb[7]} << 8 | cdb[8];
  if (format == kTocFormatCdText) {
    if (cdb[1] & 0x02) return InvalidField();  // CD-Text has no addresses to give as MSF
    return ReadCdTextLocked(allocation, data, capacity);
  }
  if (format != 0) return InvalidField();
  if (!disc_) return CheckCondition(2, 0x3A, 0);
  TDiscTOC toc;
  const uint8_t* response = reinterpret_cast<const uint8_t*>(&toc);
  uint32_t size;
  // A raw table is returned byte for byte: the address form and starting track in the CDB have no
  // effect on it.
  if (disc_->raw_toc) {
    response = disc_->raw_toc->data();
    size = static_cast<uint32_t>(disc_->raw_toc->size());
  } else {
    size = BuildTocResponse(*disc_, (cdb[1] & 0x02) != 0, cdb[6], toc);
    if (size == 0) return InvalidField();
  }
  // The allocation cuts an answer silently, while a small buffer is an error. A 100-byte TOC with
  // allocation 12 returns 12 bytes; with allocation 804 and a 50-byte buffer it is an overrun.
  uint32_t bytes = std::min(size, allocation);
  if (bytes > capacity) return Overrun();
  if (bytes > 0) std::memcpy(data, response, bytes);
  ScsiOutcome outcome;
  outcome.transferred = bytes;
  return outcome;
}

ScsiOutcome VirtualDrive::ReadCdTextLocked(uint32_t allocation, uint8_t* data, uint32_t capacity) {
  if (!disc_) return CheckCondition(2, 0x3A, 0);
  if (disc_->cd_text.empty()) return InvalidField();  // what drives answer for a disc without CD-Text
  // The data length counts the bytes after itself; a longer list than the
  // 16-bit length can tell is cut to whole packs.
  size_t pack_bytes = std::min<size_t>(disc_->cd_text.size(), (0xFFFF - 2) / 18 * 18);
  std::vector<uint8_t> response(4 + pack_bytes, 0);
  // Counts the two reserved bytes after the length field as well as the packs: 3 packs give 54 + 2
  // = 56. At the cut above, 3640 packs of 18 bytes make 65520, and 65522 still fits 16 bits.
  response[0] = static_cast<uint8_t>((pack_bytes + 2) >> 8);
  response[1] = static_cast<uint8_t>(pack_bytes + 2);
  std::memcpy(response.data() + 4, disc_->cd_text.data(), pack_bytes);
  uint32_t bytes = std::min(static_cast<uint32_t>(response.size()), allocation);
  if (bytes > capacity) return Overrun();
  if (bytes > 0) std::memcpy(data, response.data(), bytes);
  ScsiOutcome outcome;
  outcome.transferred = bytes;
  return outcome;
}

// The order of the checks decides which error wins: no disc, then range, data track and buffer
// size. A count of 0 succeeds once there is a disc, whatever the LBA.
ScsiOutcome VirtualDrive::ReadSectorsLocked(uint32_t lba, uint32_t count, uint8_t* data, uint32_t capacity,
                                            bool with_c2) {
  if (!disc_) return CheckCondition(2, 0x3A, 0);
  if (count == 0) return ScsiOutcome{};
  // Summed in 64 bits, since LBA 0xFFFFFFFF plus 2 would wrap to 1 and look like a valid end.
  uint64_t end = uint64_t{lba} + count;
  if (lba >= disc_->leadout_lba || end > disc_->leadout_lba) return CheckCondition(5, 0x21, 0);
  for (unsigned t = 1; t <= disc_->TrackCount(); ++t) {
    const DiscTrack& track = disc_->tracks[t - 1];
    uint64_t track_end = uint64_t{track.start_lba} + disc_->TrackLength(t);
    // Both ranges exclude their ends. With a data track from 1000, a read of 10 sectors at 990
    // ends at 1000 and passes; 11 sectors touch the track and get 5/64/00, illegal mode for this
    // track.
    if (track.IsData() && track.start_lba < end && lba < track_end) return CheckCondition(5, 0x64, 0);
  }
  constexpr uint32_t kPointerBytes = kSectorBytes / 8;
  // With pointers a sector takes 2352 + 294 = 2646 bytes, so 27 sectors need 71442.
  uint64_t bytes = uint64_t{count} * (with_c2 ? kSectorBytes + kPointerBytes : kSectorBytes);
  if (bytes > capacity) return Overrun();
  // With pointers the samples are staged, then laid out sector by sector.
  std::vector<uint8_t> staged(with_c2 ? size_t{count} * kSectorBytes : 0);
  // The drive knows its pointers whether or not they are asked for: its cache keeps them.
  std::vector<uint8_t> pointers(size_t{count} * kPointerBytes);
  // Without pointers the samples go straight into the caller's buffer, whose size was checked
  // above.
  uint8_t* samples = with_c2 ? staged.data() : data;
  uint8_t* pointer_field = pointers.data();
  ScsiOutcome outcome;
  // A cache answer is not counted as a disc read and adds no latency. If one sector is missing,
  // the whole run is read from the disc again.
  if (!flaws_.AnswerFromCache(lba, count, samples, pointer_field)) {
    // The offset is applied before the flaws, so flaws and cache go by the LBA the host asked for,
    // not by the disc sector the samples came from.
    bool read = read_offset_ == 0 ? DiscAudioLocked(lba, count, samples) : ShiftedAudioLocked(lba, count, samples);
    // 3/11 is a medium error, unrecovered read error. Returning here leaves the read counts and
    // the cache as they were.
    if (!read) return CheckCondition(3, 0x11, 0);
    flaws_.ReadFromDisc(lba, count, samples, pointer_field);
    outcome.latency_ms = flaws_.Flaws().disc_read_ms;
  }
  // Does nothing without pointers. With them, sector 1 starts at byte 2646 and its pointers at
  // 2646 + 2352 = 4998.
  for (uint32_t i = 0; with_c2 && i < count; ++i) {
    uint8_t* sector = data + size_t{i} * (kSectorBytes + kPointerBytes);
    std::memcpy(sector, samples + size_t{i} * kSectorBytes, kSectorBytes);
    std::memcpy(sector + kSectorBytes, pointer_field + size_t{i} * kPointerBytes, kPointerBytes);
  }
  outcome.transferred = static_cast<uint32_t>(bytes);
  return outcome;
}

// MODE SENSE (10) of the capabilities page, 2Ah, only: what it says of C2.
ScsiOutcome VirtualDrive::ModeSenseLocked(const uint8_t* cdb, uint8_t* data, uint32_t capacity) {
  // The mask removes the page control bits, so current, default and changeable values all get the
  // same answer.
  if ((cdb[2] & 0x3F) != 0x2A) return InvalidField();
  uint8_t response[8 + 28] = {};
  // The length leaves out its own two bytes: 36 - 2 = 34.
  response[1] = sizeof response - 2;  // mode data length
  uint8_t* page = response + 8;       // no block descriptors
  page[0] = 0x2A;
  // The page length leaves out the page's first two bytes: 28 - 2 = 26.
  page[1] = 26;
  page[5] = 0x01 | 0x02;  // CD-DA commands supported, stream accurate
  // Bit 4 says that C2 pointers are supported. page_says_no_c2 can hide support but never claims
  // it for a drive that has none.
  if (flaws_.Flaws().c2 != C2Pointers::None && !flaws_.Flaws().page_says_no_c2) page[5] |= 0x10;
  uint32_t allocation = uint32_t{cdb[7]} << 8 | cdb[8];
  uint32_t bytes = std::min<uint32_t>(sizeof response, allocation);
  if (bytes > capacity) return Overrun();
  if (bytes > 0) std::memcpy(data, response, bytes);
  ScsiOutcome outcome;
  outcome.transferred = bytes;
  return outcome;
}

// GET CONFIGURATION of one feature (RT 10b): the CD Read feature, 001Eh, as
// the drive's flaws say; any other is answered with the header alone.
ScsiOutcome VirtualDrive::GetConfigurationLocked(const uint8_t* cdb, uint8_t* data, uint32_t capacity) {
  const ReadFlaws& flaws = flaws_.Flaws();
  // 5/20/00 is the same answer an unknown opcode gets, so the host sees a drive that lacks the
  // command.
  if (flaws.cd_read_feature == CdReadFeature::NoCommand) return CheckCondition(5, 0x20, 0);
  uint8_t response[8 + 8] = {};
  response[7] = 0x10;  // current profile: CD-ROM
  uint32_t length = 8;
  uint16_t feature = static_cast<uint16_t>(cdb[2] << 8 | cdb[3]);
  if ((cdb[1] & 3) == 2 && feature == 0x001E && flaws.cd_read_feature != CdReadFeature::NotListed) {
    uint8_t* descriptor = response + 8;
    descriptor[1] = 0x1E;
    descriptor[2] = 0x08 | 0x01;  // version 2, current
    descriptor[3] = 4;
    // SaysC2 and SaysNoC2 can contradict what READ CD does; only AsItReads follows the c2 setting.
    bool c2 = flaws.cd_read_feature == CdReadFeature::SaysC2 ||
              (flaws.cd_read_feature == CdReadFeature::AsItReads && flaws.c2 != C2Pointers::None);
    descriptor[4] = 0x01 | (c2 ? 0x02 : 0);  // CD-Text, C2 flags
    length += 8;
  }
  // The data length leaves out its own four bytes: 12 with the descriptor, 4 for the header alone.
  response[3] = static_cast<uint8_t>(length - 4);
  uint32_t allocation = uint32_t{cdb[7]} << 8 | cdb[8];
  uint32_t bytes = std::min<uint32_t>(length, allocation);
  if (bytes > capacity) return Overrun();
  if (bytes > 0) std::memcpy(data, response, bytes);
  ScsiOutcome outcome;
  outcome.transferred = bytes;
  return outcome;
}

// Expects a disc and a range inside it, which the callers have checked. An image is returned as it
// reads, without the pregap step below, and is the one source that can fail.
bool VirtualDrive::DiscAudioLocked(uint32_t lba, uint32_t count, uint8_t* data) const {
  uint64_t end = uint64_t{lba} + count;
  if (disc_->image) return disc_->image->ReadSectors(lba, count, data);
  // The table serves a read that lies wholly inside it; one that runs past its end is generated in
  // full.
  if (disc_->pattern_table && end * kSectorBytes <= disc_->pattern_table->size()) {
    std::memcpy(data, disc_->pattern_table->data() + uint64_t{lba} * kSectorBytes,
                static_cast<size_t>(uint64_t{count} * kSectorBytes));
  } else {
    for (uint32_t i = 0; i < count; ++i) ExpectedSector(lba + i, data + uint64_t{i} * kSectorBytes);
  }
  // A pregap without audio before the first track, unless the disc hides a track there.
  uint32_t first_start = disc_->tracks.empty() ? 0 : disc_->tracks.front().start_lba;
  // With the first track at 150, a read of 5 sectors from 148 has two sectors silenced and keeps
  // three.
  if (!disc_->pregap_audio && lba < first_start)
    std::memset(data, 0, static_cast<size_t>((std::min<uint64_t>(end, first_start) - lba) * kSectorBytes));
  return true;
}

// What a drive with read offset N returns at its frame p is the disc's frame
// p - N; frames that would lie outside the disc come back as silence.
bool VirtualDrive::ShiftedAudioLocked(uint32_t lba, uint32_t count, uint8_t* data) const {
  constexpr int64_t kFrames = kSectorFrames;
  // Signed, because a positive offset at LBA 0 starts before the disc: offset 6 gives frame -6.
  const int64_t first = int64_t{lba} * kFrames - read_offset_;  // disc frame of the first frame returned
  const int64_t frames = int64_t{count} * kFrames;
  // Rounds down for negative frames too. Plain division would put frame -6 in sector 0 instead of
  // sector -1.
  auto sector_of = [](int64_t frame) { return frame >= 0 ? frame / kFrames : -((-frame + kFrames - 1) / kFrames); };
  const int64_t first_sector = sector_of(first);
  const int64_t last_sector = sector_of(first + frames - 1);
  // Starts as zeros, so sectors that are not filled below stay silent. With 588 frames a sector,
  // one sector at LBA 10 and offset 6 starts at frame 5874 and needs sectors 9 and 10.
  std::vector<uint8_t> disc_audio(static_cast<size_t>(last_sector - first_sector + 1) * kSectorBytes, 0);
  const int64_t readable_first = std::max<int64_t>(first_sector, 0);
  const int64_t readable_last = std::min<int64_t>(last_sector, int64_t{disc_->leadout_lba} - 1);
  // The clamped range is empty when the shift moves the whole read off the disc; the answer is
  // then silence, not an error.
  if (readable_first <= readable_last &&
      !DiscAudioLocked(static_cast<uint32_t>(readable_first), static_cast<uint32_t>(readable_last - readable_first + 1),
                       disc_audio.data() + (readable_first - first_sector) * kSectorBytes))
    return false;
  // A frame is 4 bytes. In the example above the copy starts 5874 - 9 * 588 = 582 frames in, at
  // byte 2328.
  std::memcpy(data, disc_audio.data() + (first - first_sector * kFrames) * 4, static_cast<size_t>(frames * 4));
  return true;
}

ScsiOutcome VirtualDrive::InquiryLocked(const uint8_t* cdb, uint8_t* data, uint32_t capacity) {
  if (cdb[1] & 0x01) return InvalidField();  // vital product data pages are not kept
  uint8_t response[kInquiryBytes] = {};
  response[0] = 0x05;  // CD/DVD device, connected
  response[1] = 0x80;  // removable medium
  response[2] = 0x05;  // SPC-3
  response[3] = 0x02;  // response data format
  // The additional length counts what follows byte 4: 36 - 5 = 31.
  response[4] = kInquiryBytes - 5;
  CopyPadded(response + 8, 8, identity_.vendor);
  CopyPadded(response + 16, 16, identity_.product);
  CopyPadded(response + 32, 4, identity_.revision);
  uint32_t allocation = uint32_t{cdb[3]} << 8 | cdb[4];
  uint32_t bytes = std::min(kInquiryBytes, allocation);
  if (bytes > capacity) return Overrun();
  if (bytes > 0) std::memcpy(data, response, bytes);
  ScsiOutcome outcome;
  outcome.transferred = bytes;
  return outcome;
}

// Calls the TOC handler directly instead of going through Execute. Like the other ioctls here, it
// neither reports nor clears a pending unit attention, which waits for the next SCSI command.
ScsiOutcome VirtualDrive::ReadTocIoctl(TDiscTOC& toc) {
  std::lock_guard<std::mutex> lock(mutex_);
  RequestRecord record;
  record.kind = RequestKind::TocIoctl;
  record.data_length = sizeof toc;
  ScsiOutcome outcome;
  if (!ApplyFaults(record, 0, outcome)) {
    uint32_t latency = outcome.latency_ms;
    // The class driver asks the drive for the whole TOC with MSF addresses.
    const uint8_t cdb[10] = {0x43, 0x02, 0, 0, 0, 0, 1, sizeof toc >> 8, sizeof toc & 0xFF, 0};
    // Allocation and capacity are both the size of toc, so a longer raw table is cut and cannot
    // overrun.
    outcome = ReadTocLocked(cdb, reinterpret_cast<uint8_t*>(&toc), sizeof toc);
    if (outcome.status != kScsiGood) outcome.win32_error = Win32ErrorOfSense(outcome.SenseKey(), outcome.Asc());
    outcome.latency_ms += latency;
  }
  Finish(record, outcome);
  return outcome;
}

ScsiOutcome VirtualDrive::ReadCdTextIoctl(uint8_t* out, uint32_t out_len) {
  std::lock_guard<std::mutex> lock(mutex_);
  RequestRecord record;
  record.kind = RequestKind::CdTextIoctl;
  record.data_length = out_len;
  ScsiOutcome outcome;
  if (!ApplyFaults(record, 0, outcome)) {
    uint32_t latency = outcome.latency_ms;
    // The class driver asks for as much as the caller's buffer holds.
    uint32_t allocation = std::min<uint32_t>(out_len, 0xFFFF);
    // The allocation never exceeds out_len, so an overrun can come only from a null buffer, whose
    // capacity is 0.
    outcome = ReadCdTextLocked(allocation, out, out != nullptr ? out_len : 0);
    if (outcome.status != kScsiGood) outcome.win32_error = Win32ErrorOfSense(outcome.SenseKey(), outcome.Asc());
    outcome.latency_ms += latency;
  }
  Finish(record, outcome);
  return outcome;
}

ScsiOutcome VirtualDrive::RawReadIoctl(uint64_t disk_offset, uint32_t sector_count, uint32_t track_mode,
                                       uint8_t* out, uint32_t out_len) {
  std::lock_guard<std::mutex> lock(mutex_);
  RequestRecord record;
  record.kind = RequestKind::RawReadIoctl;
  record.data_length = out_len;
  record.disk_offset = disk_offset;
  record.track_mode = track_mode;
  record.count = sector_count;
  // The offset counts 2048-byte sectors although 2352 bytes are returned for each: offset 20480 is
  // LBA 10.
  uint64_t lba = disk_offset / kRawReadSectorBytes;
  // Clamped only to fit the record. The range check below uses the 64-bit value, so a clamped LBA
  // is never read.
  record.lba = static_cast<uint32_t>(std::min<uint64_t>(lba, UINT32_MAX));
  ScsiOutcome outcome;
  if (!ApplyFaults(record, sector_count, outcome)) {
    uint32_t latency = outcome.latency_ms;
    // An empty drive is reported ahead of bad parameters.
    if (!disc_) {
      outcome = TransportFailure(drive_error::kNotReady, aspi_code::kError);
    } else if (disk_offset % kRawReadSectorBytes != 0 || track_mode != kTrackModeCdda || sector_count == 0 ||
               lba + sector_count > disc_->leadout_lba) {
      outcome = TransportFailure(drive_error::kInvalidParameter, aspi_code::kInvalidSrb);
    } else {
      outcome = ReadSectorsLocked(record.lba, sector_count, out, out != nullptr ? out_len : 0);
      // Tested before the status, because an overrun carries no sense to translate; it replaces
      // the error code that Overrun set.
      if (outcome.data_overrun) {
        outcome.win32_error = drive_error::kInsufficientBuffer;
      } else if (outcome.status != kScsiGood) {
        outcome.win32_error = Win32ErrorOfSense(outcome.SenseKey(), outcome.Asc());
      }
    }
    outcome.latency_ms += latency;
  }
  Finish(record, outcome);
  return outcome;
}

ScsiOutcome VirtualDrive::QueryVolume(uint32_t& serial) {
  std::lock_guard<std::mutex> lock(mutex_);
  return NumberOfDiscLocked(RequestKind::VolumeQuery, serial);
}

ScsiOutcome VirtualDrive::CheckVerifyIoctl(uint32_t& media_change_count) {
  std::lock_guard<std::mutex> lock(mutex_);
  return NumberOfDiscLocked(RequestKind::CheckVerifyIoctl, media_change_count);
}

// Shared by both ways of noticing a disc change; kind picks the number to return and is what
// faults and counters go by. Without a disc, number is left as the caller had it.
ScsiOutcome VirtualDrive::NumberOfDiscLocked(RequestKind kind, uint32_t& number) {
  RequestRecord record;
  record.kind = kind;
  ScsiOutcome outcome;
  if (!ApplyFaults(record, 0, outcome)) {
    uint32_t latency = outcome.latency_ms;
    outcome = disc_ ? ScsiOutcome{} : TransportFailure(drive_error::kNotReady, aspi_code::kError);
    if (disc_) {
      // Read after the faults, which may have changed the disc.
      number = kind == RequestKind::VolumeQuery ? disc_->volume_serial : media_changes_;
      outcome.transferred = sizeof number;
    }
    outcome.latency_ms += latency;
  }
  Finish(record, outcome);
  return outcome;
}

// Walks the armed faults in the order they were added and returns true when one has settled the
// outcome. Faults that only delay or change the disc do not settle it, so the request goes on and
// meets the new state: a disc removed here is already missing for this very request.
bool VirtualDrive::ApplyFaults(const RequestRecord& record, uint32_t span, ScsiOutcome& outcome) {
  bool decided = false;
  uint32_t latency = 0;
  for (size_t i = 0; i < faults_.size();) {
    ArmedFault& armed = faults_[i];
    const Fault& fault = armed.fault;
    bool kind_matches = fault.kind == RequestKind::Any || fault.kind == record.kind;
    // Matches when the fault's LBA lies in the span read. For 10 sectors from 100, a fault at 105
    // gives 5 < 10 and matches, one at 110 does not. Comparing the difference avoids an
    // overflowing sum. With a span of 0 a fault tied to an LBA never matches.
    bool lba_matches = !fault.lba || (*fault.lba >= record.lba && *fault.lba - record.lba < span);
    if (!kind_matches || !lba_matches) {
      ++i;
      continue;
    }
    ++armed.matches;
    // One-shot faults are gone once fired, so this fires them once.
    if (armed.matches < std::max<uint32_t>(fault.nth, 1)) {
      ++i;
      continue;
    }
    switch (fault.action) {
      case Fault::Action::TransportError:
      case Fault::Action::AspiStatus:
        // The first settling fault wins. A later one that is due at the same request is still used
        // up, without effect.
        if (!decided) outcome = TransportFailure(fault.win32_error, fault.aspi_status);
        decided = true;
        break;
      case Fault::Action::CheckCondition:
        if (!decided) {
          outcome = CheckCondition(fault.sense_key, fault.asc, fault.ascq);
          if (IsIoctlKind(record.kind)) outcome.win32_error = Win32ErrorOfSense(fault.sense_key, fault.asc);
        }
        decided = true;
        break;
      case Fault::Action::Latency:
        // Delays add up, and they also apply when another fault settles the outcome.
        latency += fault.latency_ms;
        break;
      case Fault::Action::RemoveDisc:
        // Raises no unit attention: commands that need a disc report it missing instead.
        disc_.reset();
        ++media_changes_;
        break;
      case Fault::Action::ChangeDisc:
        // Copied rather than moved, since a repeating fault needs its disc again.
        disc_ = fault.new_disc;
        ++media_changes_;
        RaiseUnitAttentionLocked(kAscMediumMayHaveChanged);
        break;
      case Fault::Action::NewSerial:
        // Table of contents and audio stay the same; the serial, the change count and the unit
        // attention give the swap away.
        if (disc_) disc_->volume_serial = fault.new_serial;
        ++media_changes_;
        RaiseUnitAttentionLocked(kAscMediumMayHaveChanged);
        break;
    }
    if (fault.repeat) {
      ++i;
    } else {
      // The next fault moves into place i, so i does not advance. The references into faults_ must
      // not be used after this.
      faults_.erase(faults_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // Clears whatever the caller passed in. The latency is set in both cases, and callers save it
  // before they build their answer.
  if (!decided) outcome = ScsiOutcome{};
  outcome.latency_ms = latency;
  return decided;
}

// Last step of each request, under the same lock, so counters and log agree with each other.
void VirtualDrive::Finish(RequestRecord& record, const ScsiOutcome& outcome) {
  record.outcome = outcome;
  switch (record.kind) {
    case RequestKind::ReadToc: ++counts_.read_toc; break;
    case RequestKind::ReadCdText: ++counts_.read_cd_text; break;
    case RequestKind::SetSpeed: ++counts_.set_speed; break;
    case RequestKind::ReadCd: ++counts_.read_cd; break;
    case RequestKind::ReadCdda: ++counts_.read_cdda; break;
    case RequestKind::Inquiry: ++counts_.inquiry; break;
    case RequestKind::TocIoctl: ++counts_.toc_ioctl; break;
    case RequestKind::CdTextIoctl: ++counts_.cd_text_ioctl; break;
    case RequestKind::RawReadIoctl: ++counts_.raw_read_ioctl; break;
    case RequestKind::VolumeQuery: ++counts_.volume_query; break;
    case RequestKind::CheckVerifyIoctl: ++counts_.check_verify_ioctl; break;
    case RequestKind::Other:
    case RequestKind::Any: ++counts_.other; break;
  }
  // The oldest record goes when the log is full; the counters keep counting.
  if (log_.size() == kLogLimit) log_.pop_front();
  log_.push_back(record);
}

// Replaces a disc already in the drive without an eject, as a single media change.
void VirtualDrive::InsertDisc(DiscModel disc) {
  std::lock_guard<std::mutex> lock(mutex_);
  disc_ = std::move(disc);
  ++media_changes_;
  RaiseUnitAttentionLocked(kAscMediumMayHaveChanged);
}

void VirtualDrive::SetRaisesUnitAttention(bool raises) {
  std::lock_guard<std::mutex> lock(mutex_);
  raises_unit_attention_ = raises;
  // Switching this off also drops a condition not yet reported.
  if (!raises) unit_attention_asc_.reset();
}

// Raises the condition and nothing more: disc, speed, counters and faults stay as they are.
void VirtualDrive::PowerOnReset() {
  std::lock_guard<std::mutex> lock(mutex_);
  RaiseUnitAttentionLocked(kAscPowerOnOrReset);
}

bool VirtualDrive::UnitAttentionPending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return unit_attention_asc_.has_value();
}

// A later event does not replace one not yet reported: the drive tells the
// first, as real drives report the highest-priority condition.
void VirtualDrive::RaiseUnitAttentionLocked(uint8_t asc) {
  if (raises_unit_attention_ && !unit_attention_asc_) unit_attention_asc_ = asc;
}

// Leaves a pending unit attention in place, so the next command reports that before the missing
// disc.
void VirtualDrive::EjectDisc() {
  std::lock_guard<std::mutex> lock(mutex_);
  disc_.reset();
  ++media_changes_;
}

bool VirtualDrive::HasDisc() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return disc_.has_value();
}

uint32_t VirtualDrive::VolumeSerial() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return disc_ ? disc_->volume_serial : 0;
}

// Returns a copy, so a disc change after the call does not alter what the caller holds.
std::optional<DiscModel> VirtualDrive::Disc() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return disc_;
}

void VirtualDrive::SetReadOffset(int32_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  read_offset_ = frames;
}

// Set also empties the cache and the read counts, so sectors kept under the old flaws are not
// returned under the new ones.
void VirtualDrive::SetReadFlaws(ReadFlaws flaws) {
  std::lock_guard<std::mutex> lock(mutex_);
  flaws_.Set(std::move(flaws));
}

uint32_t VirtualDrive::DiscReadsOf(uint32_t lba) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return flaws_.DiscReadsOf(lba);
}

DriveIdentity VirtualDrive::Identity() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return identity_;
}

// Empty until a SET CD SPEED is carried out after construction or ResetCounts; one stopped by a
// fault or a unit attention leaves it unchanged.
std::optional<uint16_t> VirtualDrive::LastReadSpeed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_read_speed_;
}

RequestCounts VirtualDrive::Counts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counts_;
}

// Oldest first, and never more than kLogLimit records.
std::vector<RequestRecord> VirtualDrive::Log() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::vector<RequestRecord>(log_.begin(), log_.end());
}

// Armed faults, the media change count and the per-sector disc read counts are kept.
void VirtualDrive::ResetCounts() {
  std::lock_guard<std::mutex> lock(mutex_);
  counts_ = RequestCounts{};
  log_.clear();
  last_read_speed_.reset();
}

void VirtualDrive::AddFault(Fault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Starts with no matches, so requests made earlier do not count towards nth.
  faults_.push_back(ArmedFault{std::move(fault), 0});
}

// Drops faults still armed; disc changes that fired faults have made remain.
void VirtualDrive::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
}

// One-shot faults leave the list when they fire, so a test that armed only those can expect 0 once
// all have fired.
size_t VirtualDrive::FaultCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return faults_.size();
}
