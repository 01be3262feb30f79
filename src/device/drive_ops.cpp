#include "device/drive_ops.h"

#include <cstring>

#include "device/medium_changes.h"

void TakeSense(TDriveOutcome& outcome, const uint8_t* sense, uint32_t size) {
  // The mask keeps the key alone: 0x25 gives 5. Bytes past the area count as 0.
  outcome.sense_key = size > 2 ? sense[2] & 0x0F : 0;
  outcome.asc = size > 12 ? sense[12] : 0;
  outcome.ascq = size > 13 ? sense[13] : 0;
}

void FillSense(const TDriveOutcome& outcome, uint8_t sense[kOutcomeSenseSize]) {
  std::memset(sense, 0, kOutcomeSenseSize);
  sense[2] = outcome.sense_key;
  sense[12] = outcome.asc;
  sense[13] = outcome.ascq;
}

namespace {

// Every request of an open drive: sent again after unit attention, and a
// disc change it met told to every reader of the drive before the answer
// of the new disc is used. It counts as under way until then.
template <typename Send>
TDriveOutcome SendToDrive(const TOpenDrive& drive, Send send, uint32_t* changes_met = nullptr) {
  TDriveRequestMark under_way(drive.name);
  return SendPastUnitAttention(send, [&](const TDriveOutcome& met) {
    if (!IsMediumChange(met)) return;
    RaiseMediumChangeCount(drive.name);
    if (changes_met) ++*changes_met;
  });
}

// Where the table has the class driver's count: a change it tells is
// raised here, and counted in changes_met when given.
void AskClassDriverCount(const TOpenDrive& drive, uint32_t* changes_met = nullptr) {
  if (!drive.ops->MediaChangeCount) return;
  // Under way until the count read is noted and raised: a reader that reads
  // the same new count in between then waits for this one to raise it.
  TDriveRequestMark noting(drive.name);
  uint32_t count = 0;
  if (!SendToDrive(drive, [&] { return drive.ops->MediaChangeCount(drive.state, count); }, changes_met).Ok())
    return;
  if (NoteClassDriverCount(drive.name, count) && changes_met) ++*changes_met;
}

}  // namespace

TDriveOutcome OpenDrive(const TDriveOps& ops, const TDriveAddress& address, TOpenDrive& drive) {
  drive = TOpenDrive{};
  TDriveState state = kNoDeviceHandle;
  TDriveOutcome outcome = ops.Open(address, state);
  if (!outcome.Ok()) return outcome;
  drive.ops = &ops;
  drive.state = state;
  if (address.drive.size() < sizeof drive.name) std::memcpy(drive.name, address.drive.c_str(), address.drive.size());
  return outcome;
}

void CloseDrive(TOpenDrive& drive) {
  if (drive.IsOpen()) drive.ops->Close(drive.state);
  // A second call then finds the drive closed and does not close the state twice.
  drive.state = kNoDeviceHandle;
}

TDriveOutcome ReadUsableToc(const TOpenDrive& drive, TDiscTOC& toc, uint32_t* changes_met) {
  // What the class driver counted before the read, the read's TOC holds.
  AskClassDriverCount(drive, changes_met);
  TDriveOutcome outcome = SendToDrive(drive, [&] { return drive.ops->ReadToc(drive.state, toc); }, changes_met);
  if (outcome.Ok() && !IsUsableToc(toc)) return drive.ops->unusable_toc;
  return outcome;
}

TDriveOutcome SetDriveSpeed(const TOpenDrive& drive, uint16_t read_speed) {
  if (!drive.ops->SetSpeed) return {};
  return SendToDrive(drive, [&] { return drive.ops->SetSpeed(drive.state, read_speed); });
}

TDriveOutcome InquireDrive(const TOpenDrive& drive, TDriveIdentity& identity) {
  uint8_t data[kInquiryLength] = {};
  TDriveOutcome outcome = SendToDrive(drive, [&] { return drive.ops->Inquiry(drive.state, data); });
  if (outcome.Ok()) identity = IdentityOfInquiry(data);
  return outcome;
}

uint32_t SettledChangeCount(const TOpenDrive& drive) {
  AskClassDriverCount(drive);
  return SettledMediumChangeCount(drive.name);
}

TDriveOutcome ReadSectorsWithRetries(const TOpenDrive& drive, const TSectorRead& read, int read_retries,
                                     bool (*keep_going)(const void*), const void* context) {
  return ReadWithRetries(
      drive.ops->retry_on, read_retries,
      [&] { return SendToDrive(drive, [&] { return drive.ops->ReadSectors(drive.state, read); }); },
      [&] { return !keep_going || keep_going(context); });
}

namespace {

TDriveOutcome AskSmall(const TOpenDrive& drive, uint8_t (*build)(uint8_t cdb[16]), uint8_t* data, uint16_t length) {
  if (!drive.ops->SmallRequest) {
    TDriveOutcome refused = drive.ops->no_memory;
    refused.refused = true;
    return refused;
  }
  uint8_t cdb[16];
  uint8_t cdb_length = build(cdb);
  return SendToDrive(drive, [&] { return drive.ops->SmallRequest(drive.state, cdb, cdb_length, data, length); });
}

}  // namespace

TDriveOutcome DriveCapabilitiesPage(const TOpenDrive& drive, uint8_t* data) {
  return AskSmall(drive, BuildModeSenseCapabilities, data, kCapabilitiesLength);
}

TDriveOutcome DriveCdReadFeature(const TOpenDrive& drive, uint8_t* data) {
  return AskSmall(drive, BuildGetCdReadFeature, data, kConfigurationLength);
}

TDriveOutcome ReadDriveCdText(const TOpenDrive& drive, std::vector<uint8_t>& packs) {
  return SendToDrive(drive, [&] { return drive.ops->ReadCdText(drive.state, packs); });
}
