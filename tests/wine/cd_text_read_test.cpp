// Reading CD-Text through each interface, linked from the plug-in's own
// sources, against the bench's virtual drive: the header, then the whole
// answer; a disc without CD-Text is refused as a real drive refuses it.
#include <gtest/gtest.h>

#include <vector>

#include "cd_text_packs.h"
#include "device/win32/cd_text_read.h"
#include "device/win32/cdaspi.h"
#include "device/win32/cdwin32.h"
#include "disc_model.h"
#include "virtual_drive.h"
#include "win32/device_bench.h"

namespace {

enum class Way { Spti, Win32, Aspi };

struct WayCase {
  const char* name;
  Way way;
  RequestKind kind;  // what the drive sees
};

class CdTextRead : public ::testing::TestWithParam<WayCase> {
 protected:
  void SetUp() override {
    bench_.AddDrive('D', drive_);
    ASSERT_TRUE(bench_.Attach(GetModuleHandleA(nullptr)));
  }
  void TearDown() override {
    UnloadAspi();
    AspiSupportInfo = LoadAspi;
    AspiSendCommand = nullptr;
  }

  bool Read(std::vector<uint8_t>& packs) {
    if (GetParam().way == Way::Aspi) {
      if (!AspiIsUsable()) return false;
      return AspiReadCdText(TAspiTarget{0, 0}, packs);
    }
    bool spti = GetParam().way == Way::Spti;
    HANDLE device = OpenCDDevice("D:", spti ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ);
    if (device == INVALID_HANDLE_VALUE) return false;
    bool ok = spti ? SptiReadCdText(device, packs) : CdromReadCdText(device, packs);
    CloseHandle(device);
    return ok;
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
  ASSERT_TRUE(Read(packs));
  EXPECT_EQ(packs, disc.cd_text);
  EXPECT_EQ(drive_.Counts().Of(GetParam().kind), 2u) << "the header, then the answer";
  std::vector<RequestRecord> log = drive_.Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].data_length, 4u);
  EXPECT_EQ(log[1].data_length, 4u + disc.cd_text.size());

  drive_.ResetCounts();
  drive_.InsertDisc(MakeAudioDisc({100, 100}));
  packs = {1, 2, 3};
  EXPECT_FALSE(Read(packs));
  EXPECT_TRUE(packs.empty());
  EXPECT_EQ(drive_.Counts().Total(), 1u) << "no second request after the refusal";

  drive_.ResetCounts();
  drive_.AddFault(Fault::Transport(RequestKind::Any, drive_error::kSemTimeout));
  drive_.InsertDisc(disc);
  EXPECT_FALSE(Read(packs));
}

INSTANTIATE_TEST_SUITE_P(Ways, CdTextRead,
                         ::testing::Values(WayCase{"SPTI", Way::Spti, RequestKind::ReadCdText},
                                           WayCase{"Win32", Way::Win32, RequestKind::CdTextIoctl},
                                           WayCase{"ASPI", Way::Aspi, RequestKind::ReadCdText}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
