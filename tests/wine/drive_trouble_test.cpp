// Drives that misbehave the way real ones do, through the shipped DLL: reads
// that fail slowly, drives that stop answering, and the ASPI manager that
// still holds requests. The waits here are the shipped ones (5 s pass-through
// time-out, 30 s ASPI abandon), so each hung-drive case costs one of them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/read_options.h"
#include "every_interface.h"
#include "host_api/host_records.h"
#include "sector_pattern.h"
#include "sector_stream_check.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy_tests.h"

namespace {

constexpr DWORD kWaitMs = 20000;

std::string Track(int n) { return std::string("D:\\Track") + (n < 10 ? "0" : "") + std::to_string(n) + ".cda"; }

std::string Key(const char* prefix) { return std::string(prefix) + "D:\\"; }

SettingsList DriveSettings(uint8_t interface_value, const std::string& read_retries = "2") {
  return {{"UseCDDB", "0"},
          {"UseLocalCDDB", "0"},
          {Key("InterfaceOf"), std::to_string(interface_value)},
          {Key("ReadRetriesOf"), read_retries},
          {Key("DeviceNumberOf"), "0"}};
}

// Requests of one kind the drive saw.
size_t Sent(const VirtualDrive& drive, RequestKind kind) { return drive.Counts().Of(kind); }

std::string InterfaceName(const ::testing::TestParamInfo<uint8_t>& info) { return InterfaceNames[info.param]; }

class SlowFailingTrialRead : public ::testing::TestWithParam<uint8_t> {};

// A hand-edited retry count and a disc whose trial read fails slowly: the
// host's thread gives up after a few seconds, not after the count.
TEST_P(SlowFailingTrialRead, GivesUpAfterAFewSecondsWhateverTheRetrySetting) {
  uint8_t interface_value = GetParam();
  std::unique_ptr<PluginSession> s = SessionWithLaterAspi();
  s->drive.InsertDisc(MakeAudioDisc({100}));
  RequestKind trial = interface_value == kInterfaceCdrom ? RequestKind::RawReadIoctl : RequestKind::ReadCd;
  s->drive.AddFault(Fault::Sense(trial, 3, 0x11, 0x05).Repeating());
  s->drive.AddFault(Fault::Delay(trial, 400).Repeating());
  ASSERT_TRUE(s->Start(DriveSettings(interface_value, "2147483647")));
  // The Win32 interface does not act on its trial read and plays.
  EXPECT_EQ(s->host->Play(Track(1).c_str()), interface_value == kInterfaceCdrom ? 0 : -2);
  s->host->Stop();
  uint32_t tries = s->drive.Counts().Of(trial);
  EXPECT_GE(tries, 2u);
  EXPECT_LE(tries, 10u) << "400 ms a try, a few seconds in all";
}

INSTANTIATE_TEST_SUITE_P(Interfaces, SlowFailingTrialRead, ::testing::ValuesIn(kEveryInterface), InterfaceName);

// --- Unit attention -------------------------------------------------------------

// Plays track n to its end; the PCM must hold its sectors.
::testing::AssertionResult PlaysTrack(PluginSession& s, int n) {
  s.host->ClearRecords();
  int result = s.host->Play(Track(n).c_str());
  if (result != 0) return ::testing::AssertionFailure() << "Play answered " << result;
  bool ended = s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs);
  s.host->Stop();
  if (!ended) return ::testing::AssertionFailure() << "the track did not end";
  DiscModel disc = *s.drive.Disc();
  return HoldsSectors(s.host->Pcm(), disc.tracks[n - 1].start_lba, disc.TrackLength(n));
}

class UnitAttention : public ::testing::TestWithParam<uint8_t> {};

// One read try only, so that no retry can hide a unit attention.
TEST_P(UnitAttention, ADiscChangeOrAResetIsPlayedAndTitledWithoutAMessage) {
  std::unique_ptr<PluginSession> s = SessionWithLaterAspi();
  s->drive.InsertDisc(MakeAudioDisc({150, 75}, 0x1111));
  ASSERT_TRUE(s->Start(DriveSettings(GetParam(), "1")));
  int length = 0;
  EXPECT_EQ(s->Title(Track(2).c_str(), &length), "CD Track 2");
  EXPECT_EQ(length, 1000);
  EXPECT_TRUE(PlaysTrack(*s, 1));

  // Another disc: a title request names it, and its tracks play.
  s->drive.InsertDisc(MakeAudioDisc({300, 225}, 0x2222));
  EXPECT_EQ(s->Title(Track(2).c_str(), &length), "CD Track 2");
  EXPECT_EQ(length, 3000);
  EXPECT_TRUE(PlaysTrack(*s, 2));

  // A reset between two tracks of one disc: no TOC or trial read is due, so
  // the first command the drive sees is the speed (or, on Win32, a stream read).
  s->drive.PowerOnReset();
  EXPECT_TRUE(PlaysTrack(*s, 2));
  EXPECT_FALSE(s->drive.UnitAttentionPending());
  std::vector<RecordedMessageBox> boxes = s->bench.MessageBoxes();
  EXPECT_TRUE(boxes.empty()) << boxes[0].text;
}

INSTANTIATE_TEST_SUITE_P(Interfaces, UnitAttention, ::testing::ValuesIn(kEveryInterface), InterfaceName);

// A drive that keeps saying so is asked four times in all, then believed.
TEST(UnitAttentionRepeated, IsSentAgainThreeTimesThenJudged) {
  struct Case {
    uint8_t interface_value;
    RequestKind toc;
  } cases[] = {{kInterfaceAspi, RequestKind::ReadToc},
               {kInterfaceSpti, RequestKind::ReadToc},
               {kInterfaceCdrom, RequestKind::TocIoctl}};
  for (const Case& c : cases) {
    SCOPED_TRACE(InterfaceNames[c.interface_value]);
    std::unique_ptr<PluginSession> s = SessionWithLaterAspi();
    s->drive.InsertDisc(MakeAudioDisc({100}));
    s->drive.AddFault(Fault::Sense(c.toc, 6, 0x29, 0).Repeating());
    ASSERT_TRUE(s->Start(DriveSettings(c.interface_value, "5")));
    EXPECT_EQ(s->host->Play(Track(1).c_str()), -2);
    EXPECT_EQ(Sent(s->drive, c.toc), 4u) << "not counted against the 5 read tries either";
    EXPECT_EQ(s->bench.MessageBoxes().size(), 1u);
  }
}

// Discovery's INQUIRY is sent again too: the drive is still found.
TEST(UnitAttentionRepeated, InquiryAfterAResetStillFindsTheAspiDrive) {
  std::unique_ptr<PluginSession> s = SessionWithLaterAspi();
  s->drive.InsertDisc(MakeAudioDisc({100}));
  s->drive.AddFault(Fault::Sense(RequestKind::Inquiry, 6, 0x29, 0));
  ASSERT_TRUE(s->Start(DriveSettings(kInterfaceAspi, "1")));
  EXPECT_TRUE(PlaysTrack(*s, 1));
  EXPECT_TRUE(s->bench.MessageBoxes().empty());
}

// --- Drives that stop answering -------------------------------------------------

// A playlist of 99 tracks on a drive that stops answering a request of the
// first title (its TOC read, or the CD-Text read of a new disc): that title
// costs the shipped wait, the other 98 none; Play fails at once too. Then
// another disc goes in and the drive is asked again.
struct HungDrive {
  const char* name;
  uint8_t interface_value;
  Fault fault;
  RequestKind hung_request;
  int first_length;  // the first title's length in ms: known when the TOC came
};

class HungDrives : public ::testing::TestWithParam<HungDrive> {};

TEST_P(HungDrives, NinetyNineTitlesCostOneWaitAndPlayFailsAtOnce) {
  const HungDrive& c = GetParam();
  std::unique_ptr<PluginSession> s = SessionWithLaterAspi();
  s->drive.InsertDisc(Make99TrackDisc(300, 0x1111));
  s->drive.AddFault(c.fault);
  ASSERT_TRUE(s->Start(DriveSettings(c.interface_value)));
  uint32_t tocs = 0;
  for (int track = 1; track <= 99; ++track) {
    int length = -1;
    EXPECT_EQ(s->Title(Track(track).c_str(), &length), "CD Track " + std::to_string(track));
    EXPECT_EQ(length, track == 1 ? c.first_length : 0) << "track " << track;
    if (track == 1) tocs = Sent(s->drive, RequestKind::ReadToc);
  }
  EXPECT_EQ(Sent(s->drive, c.hung_request), 1u) << "one wait, not 99";
  EXPECT_EQ(Sent(s->drive, RequestKind::ReadToc), tocs);
  EXPECT_EQ(s->host->Play(Track(1).c_str()), -2);
  EXPECT_EQ(Sent(s->drive, RequestKind::ReadToc), tocs);
  EXPECT_EQ(Sent(s->drive, c.hung_request), 1u);
  EXPECT_TRUE(s->bench.MessageBoxes().empty()) << "titles fail silently, and so does Play on their hung drive";

  s->drive.ClearFaults();
  s->drive.InsertDisc(Make99TrackDisc(300, 0x2222));
  int length = 0;
  EXPECT_EQ(s->Title(Track(5).c_str(), &length), "CD Track 5");
  EXPECT_EQ(length, 4000) << "a new disc is asked for again";
  ASSERT_EQ(s->host->Play(Track(5).c_str()), 0);
  s->host->Stop();
}

std::string HungDriveName(const ::testing::TestParamInfo<HungDrive>& info) { return info.param.name; }

// The shipped limits: ASPI gives up a request after 30 s, the pass-through
// request times out after 5 s.
const HungDrive kHungDrives[] = {
    {"AspiNeverCompletes", kInterfaceAspi, Fault::Delay(RequestKind::ReadToc, 31000).Repeating(), RequestKind::ReadToc,
     0},
    {"SptiSilent", kInterfaceSpti, Fault::Delay(RequestKind::ReadToc, 8000).Repeating(), RequestKind::ReadToc, 0},
    {"SptiSilentOnCdText", kInterfaceSpti, Fault::Delay(RequestKind::ReadCdText, 8000).Repeating(),
     RequestKind::ReadCdText, 4000},
};

INSTANTIATE_TEST_SUITE_P(Titles, HungDrives, ::testing::ValuesIn(kHungDrives), HungDriveName);

TEST(HungDrive, PlayShowsItsMessageOnceAndTriesTheDriveNoMore) {
  std::unique_ptr<PluginSession> s = SessionWithLaterAspi();
  s->drive.InsertDisc(MakeAudioDisc({100, 100}));
  // The trial read times out: no further try for the retry setting of 5.
  s->drive.AddFault(Fault::Delay(RequestKind::ReadCd, 8000).Repeating());
  ASSERT_TRUE(s->Start(DriveSettings(kInterfaceSpti, "5")));
  EXPECT_EQ(s->host->Play(Track(1).c_str()), -2);
  EXPECT_EQ(Sent(s->drive, RequestKind::ReadCd), 1u);
  EXPECT_EQ(s->host->Play(Track(2).c_str()), -2);
  int length = -1;
  EXPECT_EQ(s->Title(Track(2).c_str(), &length), "CD Track 2");
  EXPECT_EQ(length, 0) << "titles as for a drive without a disc";
  std::vector<RecordedMessageBox> boxes = s->bench.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("Win32 error: 0x79", 0), 0u) << boxes[0].text;
  EXPECT_EQ(Sent(s->drive, RequestKind::ReadCd), 1u);
  EXPECT_EQ(s->bench.OpenHandles('D'), 0u);
}

// The reader's request times out: playback ends with its message, and the
// next Play of that disc fails at once, without a second message.
TEST(HungDrive, AStreamReadThatTimesOutLeavesTheDriveHung) {
  std::unique_ptr<PluginSession> s = SessionWithLaterAspi();
  s->drive.InsertDisc(MakeAudioDisc({100, 100}));
  // The trial read is the first READ CD; every later one hangs.
  s->drive.AddFault(Fault::Delay(RequestKind::ReadCd, 8000).Nth(2).Repeating());
  ASSERT_TRUE(s->Start(DriveSettings(kInterfaceSpti, "5")));
  ASSERT_EQ(s->host->Play(Track(1).c_str()), 0);
  ASSERT_TRUE(s->host->WaitForMessage(WM_COMMAND, kWaitMs));
  s->host->Stop();
  EXPECT_EQ(Sent(s->drive, RequestKind::ReadCd), 2u) << "a time-out is not tried again";
  EXPECT_EQ(s->host->Play(Track(2).c_str()), -2);
  EXPECT_EQ(Sent(s->drive, RequestKind::ReadCd), 2u);
  std::vector<RecordedMessageBox> boxes = s->bench.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("Win32 error: 0x79", 0), 0u) << boxes[0].text;
}

// --- The ASPI manager's library -------------------------------------------------

TEST(AspiManager, IsReleasedAtQuitOnlyWhenNoRequestIsStillWithIt) {
  {
    std::unique_ptr<PluginSession> s = SessionWithLaterAspi();
    s->drive.InsertDisc(MakeAudioDisc({100}));
    ASSERT_TRUE(s->Start(DriveSettings(kInterfaceAspi)));
    ASSERT_EQ(s->host->Play(Track(1).c_str()), 0);
    ASSERT_TRUE(s->host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs));
    s->host->Stop();
    s->Quit();
    EXPECT_EQ(s->bench.AspiReleases(), 1u) << "nothing pending: released";
  }
  // The trial read is the first READ CD; the reader's first block takes 8 s,
  // longer than Stop waits for the reader.
  std::unique_ptr<PluginSession> s = SessionWithLaterAspi();
  s->drive.InsertDisc(MakeAudioDisc({100}));
  s->drive.AddFault(Fault::Delay(RequestKind::ReadCd, 8000).Nth(2));
  ASSERT_TRUE(s->Start(DriveSettings(kInterfaceAspi)));
  ASSERT_EQ(s->host->Play(Track(1).c_str()), 0);
  // The drive counts the READ CD as it takes it, before its delay.
  for (DWORD waited = 0; s->drive.Counts().Of(RequestKind::ReadCd) < 2 && waited < kWaitMs; waited += 10) Sleep(10);
  ASSERT_GE(s->drive.Counts().Of(RequestKind::ReadCd), 2u) << "the reader is in its long request";
  s->host->Stop();
  s->Quit();
  EXPECT_EQ(s->bench.AspiReleases(), 0u) << "a stopped reader still waits for its request";
}

}  // namespace

int main(int argc, char** argv) { return RunTestsFromScratchCopy(argc, argv); }
