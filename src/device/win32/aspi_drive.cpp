// The ASPI table: requests go to the manager by adapter and target; reads are
// repeated only after CHECK CONDITION, and a request that never completes
// leaves its record, buffer and event to the manager.
#include <windows.h>

#include <cstring>
#include <new>

#include "device/aspi_records.h"
#include "device/device_messages.h"
#include "device/win32/cd_text_read.h"
#include "device/win32/cdaspi.h"
#include "device/win32/drives.h"

namespace {

constexpr uint8_t kNoResources = 0xE5;

struct TAspiDrive {
  TAspiTarget target;
  // The reads' own request record and wake-up event, made on the opening
  // thread and kept for all reads (no allocation per block). A null event
  // means polling.
  SRB_ExecSCSICmd* srb = nullptr;
  HANDLE event = nullptr;
};

TAspiDrive& DriveOf(TDriveState state) { return *reinterpret_cast<TAspiDrive*>(state); }

TDriveOutcome Open(const TDriveAddress& address, TDriveState& state) {
  // A single request (the probe, the CD-Text read) asks the manager for nothing more.
  if (!address.single_request && AspiSupportStatus(AspiSupportInfo()) != SS_COMP)
    return TDriveOutcome::Aspi(SS_NO_ASPI);
  if (!address.aspi_device_known) return TDriveOutcome::Aspi(SS_NO_DEVICE);
  auto* drive = new (std::nothrow) TAspiDrive;
  if (!drive) return TDriveOutcome::Aspi(kNoResources);
  drive->target = {address.aspi_adapter, address.aspi_target};
  // A single request reads no sectors.
  if (!address.single_request) {
    drive->srb = new (std::nothrow) SRB_ExecSCSICmd;
    if (!drive->srb) {
      delete drive;
      return TDriveOutcome::Aspi(kNoResources);
    }
    drive->event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  }
  state = reinterpret_cast<TDriveState>(drive);
  return {};
}

TDriveOutcome ReadToc(TDriveState state, TDiscTOC& toc) { return AspiOutcome(AspiReadTOC(DriveOf(state).target, toc)); }

TDriveOutcome SetSpeed(TDriveState state, uint16_t read_speed) {
  return AspiOutcome(AspiSetSpeed(DriveOf(state).target, read_speed));
}

TDriveOutcome ReadSectors(TDriveState state, const TSectorRead& read) {
  TAspiDrive& drive = DriveOf(state);
  if (!drive.srb) return TDriveOutcome::Aspi(kNoResources);
  TAspiResult result = AspiReadOnce(*drive.srb, drive.target, read.command_style, read.lba, read.count, read.buffer,
                                    read.buffer_bytes, drive.event, read.with_c2);
  if (result.abandoned) {
    // The manager may still write into the record and signal the event:
    // both are its own from now on, and this drive reads no more.
    drive.srb = nullptr;
    drive.event = nullptr;
  }
  return AspiOutcome(result);
}

// A request answered into a buffer of its own, as for the TOC: one that
// never completes is left to the manager, which may still write it.
template <typename Send>
TDriveOutcome AnswerOfItsOwn(TDriveState state, uint8_t* data, uint32_t length, Send send) {
  auto* answer = new (std::nothrow) uint8_t[length];
  if (!answer) return TDriveOutcome::Aspi(kNoResources);
  std::memset(answer, 0, length);
  TAspiResult result = send(DriveOf(state).target, answer);
  if (result.abandoned) return AspiOutcome(result);
  if (result.status == SS_COMP) std::memcpy(data, answer, length);
  delete[] answer;
  return AspiOutcome(result);
}

TDriveOutcome Inquiry(TDriveState state, uint8_t data[36]) {
  return AnswerOfItsOwn(state, data, kInquiryLength, AspiInquiry);
}

TDriveOutcome SmallRequest(TDriveState state, const uint8_t* cdb, uint8_t cdb_length, uint8_t* data, uint16_t length) {
  return AnswerOfItsOwn(state, data, length, [&](TAspiTarget device, uint8_t* buffer) {
    return AspiSmallRequest(device, cdb, cdb_length, buffer, length);
  });
}

void Close(TDriveState state) {
  TAspiDrive* drive = &DriveOf(state);
  delete drive->srb;
  if (drive->event) CloseHandle(drive->event);
  delete drive;
}

std::string Describe(TDriveStep step, const TDriveOutcome& outcome) {
  if (step == TDriveStep::Open)
    return outcome.aspi_status == SS_NO_DEVICE ? kMessageNoAspiDevice : kMessageAspiInitFailed;
  uint8_t sense[kOutcomeSenseSize];
  FillSense(outcome, sense);
  bool refused = outcome.result == TDriveResult::Sense && outcome.sense_key == kSenseIllegalRequest;
  if (step == TDriveStep::TrialRead && refused) return AspiUnsupportedMessage(sense);
  return AspiErrorMessage(outcome.aspi_status, sense);
}

TDriveOutcome ReadCdText(TDriveState state, std::vector<uint8_t>& packs) {
  return AspiReadCdText(DriveOf(state).target, packs);
}

}  // namespace

const TDriveOps kAspiDrive = {
    "ASPI",
    TRetryOn::SenseData,
    /*by_adapter=*/true,
    /*trial_read_counts=*/true,
    /*stream_errors_by_code=*/false,
    /*gives_c2=*/true,
    TDriveOutcome::Aspi(SS_COMP),
    TDriveOutcome::Aspi(kNoResources),
    Open,
    ReadToc,
    SetSpeed,
    ReadSectors,
    Inquiry,
    ReadCdText,
    SmallRequest,
    Close,
    Describe,
    nullptr,  // the class driver is not on this way
};
