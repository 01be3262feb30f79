// The disc probe on all three interfaces against the bench's virtual drives.
// It reaches the settings that Init makes, so the program runs from a scratch
// copy with a settings file of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "config/read_options.h"
#include "config/win32/settings_holder.h"
#include "disc/drive_discs.h"
#include "disc/locator.h"
#include "every_interface.h"
#include "host/win32/disc_requests.h"
#include "host/win32/callbacks.h"
#include "win32/device_bench.h"
#include "win32/iat_hook.h"
#include "win32/scratch_copy.h"

// Set by main once the bench is attached and before any test runs. It points at a local of main,
// so it is valid only while the tests run.
DeviceBench* g_bench = nullptr;

namespace {

// One pair of drives serves every test. They stay attached to the bench throughout, and SetUp puts
// fresh discs in them and clears their faults and counters.
VirtualDrive g_d, g_e;

// Copies the drive's stored settings, changes only the interface number and stores them back, so
// the other options survive. The device table is filled by the copy but not needed here.
void SetInterface(char letter, uint8_t interface_number) {
  TDrive drive;
  TAspiDeviceTable devices;
  if (!CopyDriveSettings(ParseTrackName(std::string(1, letter) + ":\\Track01.cda"), drive, devices)) {
    ADD_FAILURE() << "no settings for " << letter;
    return;
  }
  drive.Interface = interface_number;
  StoreDriveOptions(drive);
}

std::string Track(char letter, int n) {
  return std::string(1, letter) + ":\\Track" + (n < 10 ? "0" : "") + std::to_string(n) + ".cda";
}

// TOC reads of any kind the drive has answered.
uint32_t TocReads(const VirtualDrive& drive) {
  // The TOC arrives as a READ TOC command or as a Win32 ioctl, depending on the interface. The sum
  // lets one expectation serve them all.
  RequestCounts counts = drive.Counts();
  return counts.read_toc + counts.toc_ioctl;
}

uint32_t DeviceRequests(const VirtualDrive& drive) {
  // Volume queries are left out because a probe asks for the serial even when it needs nothing
  // else from the drive. What remains shows whether the device itself was addressed.
  RequestCounts counts = drive.Counts();
  return counts.Total() - counts.volume_query;
}

// The drive's published disc has the TOC of the disc in the virtual drive.
bool HoldsToc(char letter, const DiscModel& disc) {
  TDiscRef published = DiscInDrive(std::string(1, letter) + ":");
  TDiscTOC expected{};
  uint32_t length = BuildTocResponse(disc, true, 0, expected);
  // The null check must come first, as the comparison dereferences the disc. Only the length that
  // the builder reports is compared.
  return published && std::memcmp(&published->Toc, &expected, length) == 0;
}

// Answers 0 both for no published disc and for a disc whose serial is 0, so a test expecting 0
// also needs HoldsToc to tell them apart.
uint32_t SerialOf(char letter) {
  TDiscRef published = DiscInDrive(std::string(1, letter) + ":");
  return published ? published->Serial : 0;
}

class Probe : public ::testing::Test {
 protected:
  // Init comes first because SetInterface edits the settings it makes, and the counters are
  // cleared after it. Forgetting the published discs makes the first probe of a test read the TOC
  // even though the serials repeat from test to test.
  void SetUp() override {
    Init();  // the settings' device discovery is not the probe's
    for (VirtualDrive* drive : {&g_d, &g_e}) {
      // These count TOC requests exactly: quiet drives (a probe through unit
      // attention is tested with playback's drive faults).
      drive->SetRaisesUnitAttention(false);
      drive->ClearFaults();
      drive->ResetCounts();
    }
    g_d.InsertDisc(MakeAudioDisc({3000, 4500, 600}, 0xD15C0001));
    g_e.InsertDisc(MakeAudioDisc({1200, 1300}, 0xD15C0002));
    SetInterface('D', kInterfaceSpti);
    SetInterface('E', kInterfaceSpti);
    ForgetDriveDiscs();
  }
};

// The parameter is used as an index into InterfaceNames, so each tested interface number needs an
// entry there.
std::string InterfaceName(const ::testing::TestParamInfo<uint8_t>& info) { return InterfaceNames[info.param]; }

class ProbeThrough : public Probe, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(ProbeThrough, ReadsTheTocOncePerDisc) {
  SetInterface('D', GetParam());
  ASSERT_TRUE(ProbeDisc(ParseTrackName(Track('D', 1))));
  EXPECT_EQ(TocReads(g_d), 1u);
  EXPECT_EQ(SerialOf('D'), 0xD15C0001u);
  EXPECT_TRUE(HoldsToc('D', *g_d.Disc()));
  EXPECT_EQ(g_d.Counts().set_speed, 0u) << "the probe sets no speed";

  // Another track of the same disc: the serial alone answers.
  uint32_t requests = DeviceRequests(g_d);
  // The lower-case letter must lead to the same drive and the same published disc as the
  // upper-case one.
  ASSERT_TRUE(ProbeDisc(ParseTrackName("d:\\Track03.cda")));
  EXPECT_EQ(DeviceRequests(g_d), requests);

  // A new disc in the drive is read again.
  g_d.InsertDisc(MakeAudioDisc({900}, 0xD15C0003));
  ASSERT_TRUE(ProbeDisc(ParseTrackName("cda://d,1")));
  EXPECT_EQ(TocReads(g_d), 2u);
  EXPECT_EQ(SerialOf('D'), 0xD15C0003u);
  EXPECT_TRUE(HoldsToc('D', *g_d.Disc()));
}

INSTANTIATE_TEST_SUITE_P(AllInterfaces, ProbeThrough, ::testing::ValuesIn(kEveryInterface), InterfaceName);

TEST_F(Probe, DeviceHandlesCarryTheInterfacesAccessAndAreClosed) {
  // Drops the opens recorded by Init and earlier tests, so the indexes below refer to these two
  // probes alone.
  g_bench->ClearRecords();
  ASSERT_TRUE(ProbeDisc(ParseTrackName(Track('D', 1))));  // SPTI
  SetInterface('E', kInterfaceCdrom);
  ASSERT_TRUE(ProbeDisc(ParseTrackName(Track('E', 1))));
  std::vector<RecordedOpen> opens = g_bench->Opens();
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_EQ(opens[0].path, "\\\\.\\D:");
  EXPECT_EQ(opens[0].access, static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE));
  EXPECT_EQ(opens[1].path, "\\\\.\\E:");
  EXPECT_EQ(opens[1].access, static_cast<DWORD>(GENERIC_READ));
  EXPECT_EQ(g_bench->OpenHandles('D'), 0u);
  EXPECT_EQ(g_bench->OpenHandles('E'), 0u);
}

TEST_F(Probe, EachDriveKeepsTheDiscItHolds) {
  // The order E, D, E matters: D's probe comes between two of E's, so a single slot shared by the
  // drives would force a second TOC read on E.
  ASSERT_TRUE(ProbeDisc(ParseTrackName(Track('E', 1))));
  ASSERT_TRUE(ProbeDisc(ParseTrackName(Track('D', 2))));
  EXPECT_TRUE(HoldsToc('D', *g_d.Disc()));
  ASSERT_TRUE(ProbeDisc(ParseTrackName(Track('E', 2))));
  EXPECT_EQ(TocReads(g_e), 1u) << "D's disc did not replace E's";
  EXPECT_TRUE(HoldsToc('E', *g_e.Disc()));
  EXPECT_EQ(SerialOf('E'), 0xD15C0002u);
}

TEST_F(Probe, APlaylistOfNinetyNineTracksCostsOneTocRequest) {
  g_d.InsertDisc(Make99TrackDisc());
  for (int n = 1; n <= 99; ++n) ASSERT_TRUE(ProbeDisc(ParseTrackName(Track('D', n)))) << n;
  EXPECT_EQ(TocReads(g_d), 1u);
  EXPECT_EQ(DeviceRequests(g_d), 1u);
  EXPECT_EQ(DiscInDrive("D:")->Toc.LastTrack, 99);
}

TEST_F(Probe, ADiscOfUnknownSerialIsReadEveryTime) {
  // A serial of 0 cannot tell one disc from another, so a published disc with it must not answer
  // for the next probe: two probes, two reads.
  g_d.InsertDisc(MakeAudioDisc({3000}, 0));
  ASSERT_TRUE(ProbeDisc(ParseTrackName(Track('D', 1))));
  ASSERT_TRUE(ProbeDisc(ParseTrackName(Track('D', 1))));
  EXPECT_EQ(TocReads(g_d), 2u);
  EXPECT_EQ(SerialOf('D'), 0u);
  EXPECT_TRUE(HoldsToc('D', *g_d.Disc()));
}

// Each failure answers no disc and leaves the drive's disc as it was.
TEST_F(Probe, FailuresLeaveThePreviousDiscsToc) {
  // Each arrange step runs after a good probe and a change of disc. The lambdas capture nothing,
  // which lets them convert to plain function pointers.
  struct Case {
    const char* what;
    void (*arrange)();
  } cases[] = {
      {"no disc", [] { g_d.EjectDisc(); }},
      {"SPTI transport failure",
       [] { g_d.AddFault(Fault::Transport(RequestKind::ReadToc, drive_error::kIoDevice)); }},
      {"SPTI check condition", [] { g_d.AddFault(Fault::Sense(RequestKind::ReadToc, 3, 0x02, 0x00)); }},
      {"ASPI status",
       [] {
         // The interface is switched first, since SetUp leaves the drive on SPTI and this fault
         // applies to ASPI requests.
         SetInterface('D', kInterfaceAspi);
         g_d.AddFault(Fault::Aspi(RequestKind::ReadToc, aspi_code::kAborted));
       }},
      {"Win32 ioctl failure",
       [] {
         SetInterface('D', kInterfaceCdrom);
         g_d.AddFault(Fault::Transport(RequestKind::TocIoctl, drive_error::kNotReady));
       }},
      {"unknown interface", [] { SetInterface('D', 3); }},
      {"more than 99 tracks",
       [] {
         DiscModel disc = MakeAudioDisc({3000}, 0xBAD);
         std::vector<uint8_t> toc(4 + 8 * 2, 0);
         // The length field does not count its own two bytes: a 4-byte header and two 8-byte
         // descriptors make 20, so 18 is stored.
         toc[1] = static_cast<uint8_t>(toc.size() - 2);
         toc[2] = 1;
         toc[3] = 100;
         disc.raw_toc = toc;
         g_d.InsertDisc(disc);
       }},
      {"last track below the first",
       [] {
         DiscModel disc = MakeAudioDisc({3000}, 0xBAD);
         // Well formed except for the track range: length 18, first track 5, last track 4, then
         // descriptors for track 5 and the lead-out, 0xAA.
         std::vector<uint8_t> toc = {0, 18, 5, 4, 0, 0x10, 5, 0, 0, 0, 2, 0, 0, 0x10, 0xAA, 0, 0, 1, 0, 0};
         disc.raw_toc = toc;
         g_d.InsertDisc(disc);
       }},
  };
  for (const Case& c : cases) {
    // Runs again for each case to remove the previous case's fault, interface and published disc.
    SetUp();
    TDiscRef before = ProbeDisc(ParseTrackName(Track('D', 1)));
    ASSERT_TRUE(before);
    // The new serial forces the probe to go to the drive. With the old one the published disc
    // would answer and the arranged failure would never be met.
    g_d.InsertDisc(MakeAudioDisc({1500}, 0xD15C0004));
    c.arrange();
    EXPECT_FALSE(ProbeDisc(ParseTrackName(Track('D', 1)))) << c.what;
    EXPECT_EQ(DiscInDrive("D:"), before) << c.what;
  }
}

TEST_F(Probe, AspiWithoutDevicesAnswersFalse) {
  SetInterface('D', kInterfaceAspi);
  std::unique_ptr<TCFG> settings = RemoveSettings();
  ASSERT_NE(settings, nullptr);
  uint8_t count = settings->AspiDevices.AspiDeviceCount;
  // Only the count is changed, so the table entries survive and restoring the count brings the
  // devices back. The settings must be installed again before the probe can use them.
  settings->AspiDevices.AspiDeviceCount = 0;
  InstallSettings(std::move(settings));
  EXPECT_FALSE(ProbeDisc(ParseTrackName(Track('D', 1))));
  settings = RemoveSettings();
  settings->AspiDevices.AspiDeviceCount = count;
  InstallSettings(std::move(settings));
  EXPECT_EQ(DeviceRequests(g_d), 0u);
}

// Counts the volume queries of this program on top of the bench's answer.
using VolumeQuery = BOOL(WINAPI*)(LPCSTR, LPSTR, DWORD, LPDWORD, LPDWORD, LPDWORD, LPSTR, DWORD);
// The function that the import pointed to before the redirection. It must be set before anything
// calls through the hook.
VolumeQuery g_next_volume_query = nullptr;
int g_volume_queries = 0;
BOOL WINAPI CountingVolumeQuery(LPCSTR root, LPSTR name, DWORD name_size, LPDWORD serial, LPDWORD length,
                                LPDWORD flags, LPSTR system, DWORD system_size) {
  ++g_volume_queries;
  return g_next_volume_query(root, name, name_size, serial, length, flags, system, system_size);
}

TEST_F(Probe, NamesWithoutALetterDriveNeverReachTheSystem) {
  std::vector<PatchedImport> patched =
      RedirectImport(GetModuleHandleA(nullptr), "GetVolumeInformationA", reinterpret_cast<void*>(CountingVolumeQuery));
  // Exactly one import must have been replaced, because the hook can forward to only one original.
  ASSERT_EQ(patched.size(), 1u);
  g_next_volume_query = reinterpret_cast<VolumeQuery>(patched[0].original);
  g_volume_queries = 0;
  g_bench->ClearRecords();
  for (const char* name : {"\\\\server\\share\\Track01.cda", "cda://\\\\.\\d,1", "cda://abc,3", "cd://e",
                           "cda://1,1", "Track01.cda"})
    EXPECT_FALSE(ProbeDisc(ParseTrackName(name))) << name;
  EXPECT_EQ(g_volume_queries, 0);
  EXPECT_TRUE(g_bench->Opens().empty());
  EXPECT_EQ(g_d.Counts().Total() + g_e.Counts().Total(), 0u);
  // Shows that the hook is live, without which the zero count above would prove nothing.
  EXPECT_TRUE(ProbeDisc(ParseTrackName(Track('D', 1))));
  EXPECT_EQ(g_volume_queries, 1) << "a drive letter is asked";
  RestoreImports(patched);
}

TEST_F(Probe, ADriveWithoutSettingsAnswersFalse) {
  // F is not a drive of this machine: no volume, no settings record.
  EXPECT_FALSE(ProbeDisc(ParseTrackName("F:\\Track01.cda")));
}

}  // namespace

// Nothing is built unless RunFromScratchCopy answers true; otherwise its code becomes the exit
// status. Both drives are added before the bench is attached, and g_bench is set before the tests
// that use it.
int main(int argc, char** argv) {
  int code;
  if (!RunFromScratchCopy(code)) return code;
  DeviceBench bench;
  BenchDriveOptions at_target_1;
  // Gives E a different address from D, which keeps the default one.
  at_target_1.address.target = 1;
  bench.AddDrive('D', g_d);
  bench.AddDrive('E', g_e, at_target_1);
  if (!bench.Attach(GetModuleHandleA(nullptr))) return 1;
  g_bench = &bench;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
