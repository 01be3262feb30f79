// Reading CD-Text through each interface's drive table, linked from the
// plug-in's own sources, against the bench's virtual drive: the header, then
// the whole answer; a disc without CD-Text is refused as a real drive
// refuses it on that interface.
#include <gtest/gtest.h>

#include <vector>

#include "cd_text_packs.h"
#include "device/win32/cdaspi.h"
#include "device/win32/drives.h"
#include "disc_model.h"
#include "virtual_drive.h"
#include "win32/device_bench.h"

namespace {

struct WayCase {
  const char* name;
  const TDriveOps* ops;
  RequestKind kind;           // what the drive sees
  TDriveOutcome no_cd_text;   // the refusal of a disc without CD-Text
};

TDriveOutcome IllegalRequest() {
  TDriveOutcome outcome;
  outcome.result = TDriveResult::Sense;
  outcome.sense_key = 5;
  outcome.asc = 0x24;
  return outcome;
}

class CdTextRead : public ::testing::TestWithParam<WayCase> {
 protected:
  void SetUp() override {
    // These count requests exactly: a quiet drive, unless a case says otherwise.
    drive_.SetRaisesUnitAttention(false);
    bench_.AddDrive('D', drive_);
    ASSERT_TRUE(bench_.Attach(GetModuleHandleA(nullptr)));
  }
  void TearDown() override {
    UnloadAspi();
    AspiSupportInfo = LoadAspi;
    AspiSendCommand = nullptr;
  }

  TDriveOutcome Read(std::vector<uint8_t>& packs) {
    TDriveAddress address;
    address.drive = "D:";
    address.aspi_device_known = true;  // adapter 0, target 0
    TOpenDrive open;
    TDriveOutcome opened = OpenDrive(*GetParam().ops, address, open);
    if (!opened.Ok()) return opened;
    TDriveOutcome outcome = ReadDriveCdText(open, packs);
    CloseDrive(open);
    return outcome;
  }

  VirtualDrive drive_;
  DeviceBench bench_;
};

TEST_P(CdTextRead, PacksOfTheDiscOrNone) {
  CdTextBlockNames names;
  names.titles = {"Album", "One", std::string(200, 'x')};
  DiscModel disc = MakeAudioDisc({100, 100});
  disc.cd_text = BuildCdTextPacks({names});
  drive_.InsertDisc(disc);
  std::vector<uint8_t> packs;
  ASSERT_TRUE(Read(packs).Ok());
  EXPECT_EQ(packs, disc.cd_text);
  EXPECT_EQ(drive_.Counts().Of(GetParam().kind), 2u) << "the header, then the answer";
  std::vector<RequestRecord> log = drive_.Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].data_length, 4u);
  EXPECT_EQ(log[1].data_length, 4u + disc.cd_text.size());

  drive_.ResetCounts();
  drive_.InsertDisc(MakeAudioDisc({100, 100}));
  packs = {1, 2, 3};
  TDriveOutcome refused = Read(packs);
  const TDriveOutcome& expected = GetParam().no_cd_text;
  EXPECT_EQ(refused.result, expected.result);
  EXPECT_EQ(refused.system_error, expected.system_error);
  EXPECT_EQ(refused.sense_key, expected.sense_key);
  EXPECT_EQ(refused.asc, expected.asc);
  EXPECT_TRUE(packs.empty());
  EXPECT_EQ(drive_.Counts().Total(), 1u) << "no second request after the refusal";

  drive_.ResetCounts();
  drive_.AddFault(Fault::Transport(RequestKind::Any, drive_error::kSemTimeout));
  drive_.InsertDisc(disc);
  EXPECT_FALSE(Read(packs).Ok());

  // The first request after a disc change meets unit attention and is sent again.
  drive_.ClearFaults();
  drive_.SetRaisesUnitAttention(true);
  drive_.InsertDisc(disc);
  EXPECT_TRUE(Read(packs).Ok());
  EXPECT_EQ(packs, disc.cd_text);
}

INSTANTIATE_TEST_SUITE_P(Ways, CdTextRead,
                         ::testing::Values(WayCase{"SPTI", &kSptiDrive, RequestKind::ReadCdText, IllegalRequest()},
                                           WayCase{"Win32", &kCdromDrive, RequestKind::CdTextIoctl,
                                                   TDriveOutcome::System(ERROR_INVALID_FUNCTION)},
                                           WayCase{"ASPI", &kAspiDrive, RequestKind::ReadCdText, IllegalRequest()}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
