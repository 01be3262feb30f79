/*
 * Serves the drive-table calls by building command blocks and executing them on a VirtualDrive.
 * AttachVirtualDrive fills a slot by letter, Open hands the slot's pointer out as the state, and
 * later calls cast it back through DriveOf. Answers pass through OutcomeOf, which gives them the
 * form Describe puts into words. The slots are plain globals without a lock, so attach drives
 * before other threads open them, and keep a drive alive while a state refers to it.
 */
#include "virtual_drive_table.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "common/common.h"
#include "device/cd_text_request.h"
#include "device/command_blocks.h"
#include "device/device_messages.h"
#include "device/error_texts.h"

namespace {

constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorNotEnoughMemory = 8;
constexpr uint32_t kErrorInvalidData = 13;
constexpr uint32_t kErrorNotSupported = 50;

VirtualDrive* g_drives[26] = {};

VirtualDrive& DriveOf(TDriveState state) { return *reinterpret_cast<VirtualDrive*>(state); }

// A system error is taken first, and status and sense are then ignored. Sense is copied only for a
// status other than good; otherwise the default outcome stands for success.
TDriveOutcome OutcomeOf(const ScsiOutcome& answer) {
  if (answer.win32_error != 0) return TDriveOutcome::System(answer.win32_error);
  TDriveOutcome outcome;
  if (answer.status != kScsiGood) {
    outcome.result = TDriveResult::Sense;
    TakeSense(outcome, answer.sense, sizeof answer.sense);
  }
  return outcome;
}

// Marks a request turned down here, before any command reached the drive, which the error code
// alone would not tell.
TDriveOutcome Refused(uint32_t error) {
  TDriveOutcome outcome = TDriveOutcome::System(error);
  outcome.refused = true;
  return outcome;
}

TDriveOutcome Open(const TDriveAddress& address, TDriveState& state) {
  const std::string& name = address.drive;
  // Accepts exactly a letter and a colon: "d:" finds slot 3, while "D:\" is too long and ends as
  // file not found, like an empty slot.
  char letter = name.size() == 2 && name[1] == ':' ? AsciiUpper(name[0]) : '\0';
  VirtualDrive* drive = letter >= 'A' && letter <= 'Z' ? g_drives[letter - 'A'] : nullptr;
  if (!drive) return TDriveOutcome::System(kErrorFileNotFound);
  state = reinterpret_cast<TDriveState>(drive);
  return {};
}

TDriveOutcome ReadToc(TDriveState state, TDiscTOC& toc) {
  uint8_t cdb[16];
  uint8_t length = BuildReadTOC(cdb, true, kTocAllocationLength);
  // The answer lands directly in the structure, so TDiscTOC must keep the byte layout of the
  // drive's reply.
  return OutcomeOf(DriveOf(state).Execute(cdb, length, reinterpret_cast<uint8_t*>(&toc), sizeof toc));
}

TDriveOutcome SetSpeed(TDriveState state, uint16_t read_speed) {
  uint8_t cdb[16];
  uint8_t length = BuildSetCDSpeed(cdb, read_speed, 0);
  return OutcomeOf(DriveOf(state).Execute(cdb, length, nullptr, 0));
}

TDriveOutcome ReadSectors(TDriveState state, const TSectorRead& read) {
  uint8_t cdb[16];
  uint8_t length = BuildReadCommand(cdb, read.command_style, read.lba, read.count, read.with_c2);
  // A length of zero means that no command block could be built for this request.
  if (length == 0) return Refused(kErrorNotSupported);
  // The product is taken in 64 bits, so a large count cannot wrap round and pass the check against
  // the buffer size.
  if (uint64_t{read.count} * ReadSectorBytes(read.with_c2) > read.buffer_bytes) return Refused(87);
  ScsiOutcome answer = DriveOf(state).Execute(cdb, length, read.buffer, read.buffer_bytes);
  // A read takes as long as the drive says: a cache is told by time.
  if (answer.latency_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(answer.latency_ms));
  return OutcomeOf(answer);
}

TDriveOutcome SmallRequest(TDriveState state, const uint8_t* cdb, uint8_t cdb_length, uint8_t* data, uint16_t length) {
  return OutcomeOf(DriveOf(state).Execute(cdb, cdb_length, data, length));
}

TDriveOutcome Inquiry(TDriveState state, uint8_t data[36]) {
  uint8_t cdb[16];
  uint8_t length = BuildInquiry(cdb);
  return OutcomeOf(DriveOf(state).Execute(cdb, length, data, kInquiryLength));
}

TDriveOutcome ReadCdText(TDriveState state, std::vector<uint8_t>& packs) {
  // Kept outside the callback because ReadCdTextAnswer reports only success or failure; each
  // request overwrites it, so it ends as the last one's outcome.
  TDriveOutcome refusal;
  bool read_ok = ReadCdTextAnswer(
      [&](uint8_t* buffer, uint16_t allocation, uint32_t& received) {
        uint8_t cdb[16];
        uint8_t length = BuildReadCdText(cdb, allocation);
        ScsiOutcome answer = DriveOf(state).Execute(cdb, length, buffer, allocation);
        refusal = OutcomeOf(answer);
        received = answer.transferred;
        return refusal.Ok();
      },
      packs);
  if (read_ok) return {};
  // When the last command succeeded but the read still failed, the data was at fault, and the
  // caller gets an invalid data error instead of a success.
  return refusal.Ok() ? TDriveOutcome::System(kErrorInvalidData) : refusal;
}

// The state is a borrowed pointer, so there is nothing to release and the drive stays attached for
// the next Open.
void Close(TDriveState) {}

// Asks the drive through its ioctl entry instead of a command block; only the class driver table
// offers this.
TDriveOutcome MediaChangeCount(TDriveState state, uint32_t& count) {
  return OutcomeOf(DriveOf(state).CheckVerifyIoctl(count));
}

std::string SystemText(const TDriveOutcome& outcome, const char* tail) {
  return ComposeWin32ErrorText(outcome.system_error, nullptr) + tail;
}

// The step is checked before the outcome, so a failed open has one fixed text whatever its error
// code. An illegal request counts as unsupported only during the trial read; at other steps it
// gets the general sense text.
std::string Describe(TDriveStep step, const TDriveOutcome& outcome) {
  if (step == TDriveStep::Open) return kMessageOpenFailed;
  if (outcome.result == TDriveResult::SystemError) return SystemText(outcome, ".");
  uint8_t sense[kOutcomeSenseSize];
  FillSense(outcome, sense);
  if (step == TDriveStep::TrialRead && outcome.sense_key == kSenseIllegalRequest) return SptiUnsupportedMessage(sense);
  return SptiErrorMessage(sense);
}

}  // namespace

// The values are matched by position, so their order must follow the fields of TDriveOps.
const TDriveOps kVirtualDriveTable = {
    "Virtual",
    TRetryOn::AnyFailure,
    /*by_adapter=*/false,
    /*trial_read_counts=*/true,
    /*stream_errors_by_code=*/false,
    /*gives_c2=*/true,
    TDriveOutcome::System(kErrorInvalidData),
    TDriveOutcome::System(kErrorNotEnoughMemory),
    Open,
    ReadToc,
    SetSpeed,
    ReadSectors,
    Inquiry,
    ReadCdText,
    SmallRequest,
    Close,
    Describe,
    nullptr,
};

// Copies the table above during start-up. Objects in one source file are initialised in order, so
// this definition must stay below that one.
const TDriveOps kVirtualClassDriverTable = [] {
  TDriveOps ops = kVirtualDriveTable;
  ops.name = "Virtual class driver";
  ops.MediaChangeCount = MediaChangeCount;
  return ops;
}();

// Letters outside A to Z are ignored. Attaching to a taken slot replaces its drive for later
// opens, while states already open keep the old pointer.
void AttachVirtualDrive(char letter, VirtualDrive* drive) {
  char upper = AsciiUpper(letter);
  if (upper >= 'A' && upper <= 'Z') g_drives[upper - 'A'] = drive;
}
