// Drives that misbehave the way real ones do, through the shipped DLL: reads
// that fail slowly, drives that stop answering, and the ASPI manager that
// still holds requests. The waits here are the shipped ones (5 s pass-through
// time-out, 30 s ASPI abandon), so each hung-drive case costs one of them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/host_records.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy.h"

namespace {

constexpr DWORD kWaitMs = 20000;
constexpr uint8_t kAspi = 0, kSpti = 1, kWin32 = 2;
const char* const kInterfaceNames[] = {"Aspi", "Spti", "Win32"};

std::string Track(int n) { return std::string("D:\\Track") + (n < 10 ? "0" : "") + std::to_string(n) + ".cda"; }

std::string Key(const char* prefix) { return std::string(prefix) + "D:\\"; }

SettingsList DriveSettings(uint8_t interface_value, const std::string& read_retries = "2") {
  return {{"UseCDDB", "0"},
          {"UseLocalCDDB", "0"},
          {Key("InterfaceOf"), std::to_string(interface_value)},
          {Key("ReadRetriesOf"), read_retries},
          {Key("DeviceNumberOf"), "0"}};
}

std::unique_ptr<PluginSession> NewSession() {
  auto session = std::make_unique<PluginSession>();
  AspiSetup aspi;
  aspi.completion = AspiCompletion::Later;
  aspi.later_delay_ms = 1;
  session->bench.SetAspi(aspi);
  return session;
}

std::string InterfaceName(const ::testing::TestParamInfo<uint8_t>& info) { return kInterfaceNames[info.param]; }

class SlowFailingTrialRead : public ::testing::TestWithParam<uint8_t> {};

// A hand-edited retry count and a disc whose trial read fails slowly: the
// host's thread gives up after a few seconds, not after the count.
TEST_P(SlowFailingTrialRead, GivesUpAfterAFewSecondsWhateverTheRetrySetting) {
  uint8_t interface_value = GetParam();
  std::unique_ptr<PluginSession> s = NewSession();
  s->drive.InsertDisc(MakeAudioDisc({100}));
  RequestKind trial = interface_value == kWin32 ? RequestKind::RawReadIoctl : RequestKind::ReadCd;
  s->drive.AddFault(Fault::Sense(trial, 3, 0x11, 0x05).Repeating());
  s->drive.AddFault(Fault::Delay(trial, 400).Repeating());
  ASSERT_TRUE(s->Start(DriveSettings(interface_value, "2147483647")));
  // The Win32 interface does not act on its trial read and plays.
  EXPECT_EQ(s->host->Play(Track(1).c_str()), interface_value == kWin32 ? 0 : -2);
  s->host->Stop();
  uint32_t tries = s->drive.Counts().Of(trial);
  EXPECT_GE(tries, 2u);
  EXPECT_LE(tries, 10u) << "400 ms a try, a few seconds in all";
}

INSTANTIATE_TEST_SUITE_P(Interfaces, SlowFailingTrialRead, ::testing::Values(kAspi, kSpti, kWin32), InterfaceName);

// --- The ASPI manager's library -------------------------------------------------

TEST(AspiManager, IsReleasedAtQuitOnlyWhenNoRequestIsStillWithIt) {
  {
    std::unique_ptr<PluginSession> s = NewSession();
    s->drive.InsertDisc(MakeAudioDisc({100}));
    ASSERT_TRUE(s->Start(DriveSettings(kAspi)));
    ASSERT_EQ(s->host->Play(Track(1).c_str()), 0);
    ASSERT_TRUE(s->host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs));
    s->host->Stop();
    s->Quit();
    EXPECT_EQ(s->bench.AspiReleases(), 1u) << "nothing pending: released";
  }
  // The trial read is the first READ CD; the reader's first block takes 8 s,
  // longer than Stop waits for the reader.
  std::unique_ptr<PluginSession> s = NewSession();
  s->drive.InsertDisc(MakeAudioDisc({100}));
  s->drive.AddFault(Fault::Delay(RequestKind::ReadCd, 8000).Nth(2));
  ASSERT_TRUE(s->Start(DriveSettings(kAspi)));
  ASSERT_EQ(s->host->Play(Track(1).c_str()), 0);
  Sleep(300);
  s->host->Stop();
  s->Quit();
  EXPECT_EQ(s->bench.AspiReleases(), 0u) << "a stopped reader still waits for its request";
}

}  // namespace

int main(int argc, char** argv) {
  int code;
  if (!RunFromScratchCopy(code)) return code;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
