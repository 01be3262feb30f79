// The settings object against the system's profile functions (Wine's own) on
// real INI files, with the bench's virtual drives as the machine's CD drives
// and its ASPI manager stand-in as the ASPI devices.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/win32/configuration_unit.h"
#include "disc/locator.h"
#include "device/win32/cdaspi.h"
#include "metadata/win32/disc_metadata.h"
#include "win32/device_bench.h"
#include "win32/scratch_ini.h"

namespace {

// Checks how a TCFG object comes by its values, defaults from the machine's drives when built and
// then an INI file at Load, and what Save writes back. A test sets up its machine first, with
// MakeMachine or NewBench, because the constructor already looks for drives and ASPI devices. Load
// also passes the CDDB settings to the fixture's info_ object. Save writes when the values differ
// from those last loaded or saved, so a test that wants a file changes a value first.
const char kSection[] = "Vantrel Input Plugin";
// In the order Save writes them for one drive, which the key order test relies on. The drive's
// root completes the key: "SpeedOf" and "D:\" give "SpeedOfD:\".
const char* const kDriveKeyPrefixes[] = {"InterfaceOf",   "DeviceNumberOf", "BufferSizeOf",
                                         "CommandStyleOf", "SpeedOf",        "ReadRetriesOf",
                                         "IgnoreReadErrorsOf", "ReadOffsetOf", "SecureReadOf"};

// With on_aspi false the drive keeps its letter but is not counted among the ASPI devices.
BenchDriveOptions AtTarget(uint8_t target, bool on_aspi = true) {
  BenchDriveOptions options;
  options.address.target = target;
  options.on_aspi = on_aspi;
  return options;
}

class Settings : public ::testing::Test {
 protected:
  // Drives D and E; aspi_devices of them (0, 1 or 2) are ASPI devices, and
  // extra_aspi further CD devices sit on the ASPI bus without a drive letter.
  void MakeMachine(unsigned aspi_devices, unsigned extra_aspi = 0) {
    DeviceBench& bench = NewBench();
    // D becomes ASPI device 0 and E device 1; with aspi_devices at 1, E has its letter only.
    bench.AddDrive('D', d_, AtTarget(0, aspi_devices >= 1));
    bench.AddDrive('E', e_, AtTarget(1, aspi_devices >= 2));
    AspiSetup aspi;
    for (unsigned i = 0; i < extra_aspi; ++i) {
      AspiOtherDevice other;
      // Targets from 4 up keep clear of D's 0 and E's 1.
      other.target = static_cast<uint8_t>(4 + i);
      other.device_type = 5;
      other.product = "LOOSE CDROM";
      aspi.other_devices.push_back(other);
    }
    bench.SetAspi(aspi);
    // The settings code is linked into this program, so the bench attaches to the program's own
    // module.
    ASSERT_TRUE(bench.Attach(GetModuleHandleA(nullptr)));
  }
  // One bench at a time; each new machine enumerates its own ASPI devices.
  DeviceBench& NewBench() {
    // Dropped first: assigning the new bench straight away would build it while the old one still
    // stood.
    bench_.reset();
    UnloadAspi();
    bench_ = std::make_unique<DeviceBench>();
    return *bench_;
  }
  void TearDown() override {
    bench_.reset();
    UnloadAspi();
  }

  VirtualDrive d_, e_;
  std::unique_ptr<DeviceBench> bench_;
  ScratchIni ini_;
  TDiscMetadata info_{"c", "v"};
};

TEST_F(Settings, DrivesArePairedWithAspiDevicesInLetterOrder) {
  MakeMachine(1);
  TCFG settings(&info_);
  EXPECT_EQ(settings.AspiDevices.AspiDeviceCount, 1);
  ASSERT_EQ(settings.Values.DriveCount, 2u) << "C: is a fixed disk";
  // References into settings.Values, so the checks after Load below see what Load changed.
  const TDrive& d = settings.Values.Drives[0];
  const TDrive& e = settings.Values.Drives[1];
  EXPECT_EQ(d.Root, "D:\\");
  EXPECT_EQ(d.Interface, kInterfaceAspi);
  EXPECT_EQ(d.DeviceNumber, 0);
  EXPECT_EQ(e.Root, "E:\\");
  EXPECT_EQ(e.Interface, kInterfaceSpti);
  EXPECT_EQ(e.DeviceNumber, NoAspiDevice);
  EXPECT_FALSE(settings.IsModified()) << "nothing to save before Load";

  // There is no file yet, and Load still changes a value: E's NoAspiDevice, 255, turns into 0.
  settings.Load(ini_.Path());
  EXPECT_EQ(e.DeviceNumber, 0) << "255 never survives Load";
  EXPECT_EQ(settings.FindDrive(ParseTrackName("e:\\Track02.cda")), &e);
  EXPECT_EQ(settings.FindDrive(ParseTrackName("cda://d,1")), &d);
  EXPECT_EQ(settings.FindDrive(ParseTrackName("F:\\Track01.cda")), nullptr);
  EXPECT_EQ(settings.FindDrive(ParseTrackName("C:\\Track01.cda")), nullptr);
}

// The 17 drives run from D: to T:. The fifteenth is 'D' + 14, which is R:, so S: and T: are left
// out.
TEST_F(Settings, MoreThanFifteenDrivesKeepsTheFirstFifteen) {
  VirtualDrive drives[17];
  DeviceBench& bench = NewBench();
  for (int i = 0; i < 17; ++i) bench.AddDrive(static_cast<char>('D' + i), drives[i], AtTarget(0, false));
  ASSERT_TRUE(bench.Attach(GetModuleHandleA(nullptr)));
  TCFG settings(&info_);
  ASSERT_EQ(settings.Values.DriveCount, 15u);
  EXPECT_EQ(settings.Values.Drives[0].Root, "D:\\");
  EXPECT_EQ(settings.Values.Drives[14].Root, "R:\\");
}

TEST_F(Settings, WithoutAFileDefaultsApplyAndNothingIsWritten) {
  MakeMachine(2);
  TCFG settings(&info_);
  settings.Load(ini_.Path());
  const TConfigurationValues& v = settings.Values;
  EXPECT_EQ(v.Priority, 1);
  EXPECT_FALSE(v.UseCDDB);
  EXPECT_EQ(v.CDDBAddress, "gnudb.gnudb.org");
  EXPECT_EQ(v.ProxyAddress, "");
  EXPECT_EQ(v.TitleFormat, "%1 - %2");
  // Both drives are ASPI devices here, so E gets device 1, its place in letter order.
  EXPECT_EQ(v.Drives[1].Interface, kInterfaceAspi);
  EXPECT_EQ(v.Drives[1].DeviceNumber, 1);
  EXPECT_EQ(v.Drives[1].Speed, 720u);
  EXPECT_EQ(info_.Servers().CDDBAddress, "gnudb.gnudb.org") << "CDDB settings are pushed at Load";
  // The values are still as loaded, so Save has nothing to write and creates no file.
  settings.Save();
  EXPECT_FALSE(ini_.Exists());
}

TEST_F(Settings, HandEditedFileAsTheSystemReadsIt) {
  MakeMachine(1);
  // The length stays 300, as "%1 - %2" replaces just seven of the x's. Load keeps the first 254
  // characters and drops the other 46.
  std::string long_format(300, 'x');
  long_format.replace(0, 7, "%1 - %2");
  // An empty value counts for text but not for a number: the empty CDDBAddress replaces the
  // default, the empty InterfaceOfD leaves it in place. 257 is read as true, and Priority=high,
  // not being a number, comes out as 1, the same as without a file.
  ini_.Write(std::string("[Vantrel Input Plugin]\r\n") +
             "UseCDDB=257\r\n"
             "UseLocalCDDB=1\r\n"
             "Priority=high\r\n"
             "Protocol=1\r\n"
             "CDDBAddress=\r\n"
             "UseProxy=1\r\n"
             "ProxyAddress=proxy.example:3128\r\n"
             "TitleFormat=" + long_format + "\r\n"
             "InterfaceOfD:\\=\r\n"
             "InterfaceOfE:\\=abc\r\n"
             "BufferSizeOfE:\\=64\r\n"
             "SpeedOfE:\\=65535\r\n"
             "IgnoreReadErrorsOfE:\\=1\r\n");
  TCFG settings(&info_);
  settings.Load(ini_.Path());
  const TConfigurationValues& v = settings.Values;
  EXPECT_TRUE(v.UseCDDB);
  EXPECT_TRUE(v.UseLocalCDDB);
  EXPECT_EQ(v.Priority, 1);
  EXPECT_EQ(v.Protocol, 1);
  EXPECT_EQ(v.CDDBAddress, "") << "present but empty stays empty";
  EXPECT_EQ(v.TitleFormat, long_format.substr(0, 254));
  EXPECT_EQ(v.Drives[0].Interface, kInterfaceAspi) << "empty keeps the construction default";
  EXPECT_EQ(v.Drives[1].Interface, 1);
  EXPECT_EQ(v.Drives[1].BufferSize, 64u);
  EXPECT_EQ(v.Drives[1].Speed, 65535u);
  EXPECT_TRUE(v.Drives[1].IgnoreReadErrors);
  EXPECT_EQ(v.Drives[1].ReadRetries, 5u);
  // The comparison is with the values as loaded, not with the text of the file: 257 read as true
  // and the shortened title are no change.
  EXPECT_FALSE(settings.IsModified());

  // The disc metadata object got the CDDB settings.
  EXPECT_TRUE(info_.UseCDDB());
  EXPECT_TRUE(info_.UseLocalCDDB());
  EXPECT_TRUE(info_.Servers().UseProxy);
  EXPECT_EQ(info_.Servers().Protocol, 1);
  EXPECT_EQ(info_.Servers().CDDBAddress, "");
  EXPECT_EQ(info_.Servers().ProxyAddress, "proxy.example:3128");

  // An object loads once.
  ScratchIni other;
  // This file asks for Priority 2, but the second Load is ignored: FileName and the values stay
  // with the first file.
  other.Write("[Vantrel Input Plugin]\r\nPriority=2\r\n");
  settings.Load(other.Path());
  EXPECT_EQ(settings.FileName, ini_.Path());
  EXPECT_EQ(v.Priority, 1);
}

// Device numbers count from 0, so 2 needs three devices. With two it is out of range and becomes
// 0, not E's own device 1; with the third it is kept.
TEST_F(Settings, DeviceNumberNeedsAFoundDevice) {
  struct Case {
    unsigned extra_aspi;
    uint8_t expected;
  } cases[] = {{0, 0}, {1, 2}};  // two ASPI devices, then three
  for (const Case& c : cases) {
    // The machine is replaced before the next TCFG is built, as the object lists the ASPI devices
    // at construction.
    MakeMachine(2, c.extra_aspi);
    ini_.Write("[Vantrel Input Plugin]\r\nDeviceNumberOfE:\\=2\r\n");
    TCFG settings(&info_);
    EXPECT_EQ(settings.AspiDevices.AspiDeviceCount, 2 + c.extra_aspi);
    settings.Load(ini_.Path());
    EXPECT_EQ(settings.Values.Drives[1].DeviceNumber, c.expected) << 2 + c.extra_aspi << " devices";
  }
}

TEST_F(Settings, TwoSavesWithoutAChangeWriteOnce) {
  MakeMachine(1);
  TCFG settings(&info_);
  settings.Load(ini_.Path());
  settings.Values.Priority = 2;
  EXPECT_TRUE(settings.IsModified());
  settings.Save();
  ASSERT_TRUE(ini_.Exists());
  EXPECT_FALSE(settings.IsModified());
  // With the file gone, a second write would bring it back. The first Save made the saved values
  // the ones to compare with, so the second finds no change.
  ini_.Remove();
  settings.Save();
  EXPECT_FALSE(ini_.Exists());
}

TEST_F(Settings, SaveGroupsTheMachinesDriveKeysAtTheEndAndLeavesOtherDrivesAlone) {
  MakeMachine(1);
  ini_.Write("[Other]\r\nx=1\r\n"
             "[Vantrel Input Plugin]\r\n"
             "SpeedOfD:\\=360\r\n"
             "TitleFormat=%2\r\n"
             "InterfaceOfZ:\\=2\r\n"
             "SpeedOfZ:\\=180\r\n"
             "Priority=0\r\n");
  TCFG settings(&info_);
  settings.Load(ini_.Path());
  EXPECT_EQ(settings.Values.Drives[0].Speed, 360u);
  // One changed value is enough for Save to write the whole set of keys, D's included.
  settings.Values.Drives[1].ReadRetries = 9;
  settings.Save();

  // Keys already in the file keep their order: TitleFormat, Z's two and Priority. The global keys
  // it lacked follow. SpeedOfD, which headed the section, is taken out and written again within
  // D's group, after the global keys and before E's group.
  std::vector<std::string> expected = {"TitleFormat", "InterfaceOfZ:\\", "SpeedOfZ:\\", "Priority",
                                       "UseCDDB",     "UseLocalCDDB",    "UseProxy",   "Protocol",
                                       "CDDBAddress", "ProxyAddress",    "UseCDText",  "UseMusicBrainz",
                                       "MusicBrainzAddress", "UseCoverArt", "CoverArtAddress", "ContactEmail", "DeEmphasis", "UseAccurateRip",
                                       "AccurateRipAddress"};
  for (const char* root : {"D:\\", "E:\\"})
    for (const char* prefix : kDriveKeyPrefixes) expected.push_back(std::string(prefix) + root);
  EXPECT_EQ(ini_.Keys(kSection), expected) << ini_.Read();
  std::string value;
  EXPECT_TRUE(ini_.Value(kSection, "SpeedOfZ:\\", value));
  EXPECT_EQ(value, "180");
  EXPECT_TRUE(ini_.Value(kSection, "ReadRetriesOfE:\\", value));
  EXPECT_EQ(value, "9");
  // This key was not in the file before: the default, false, is written out as 0.
  EXPECT_TRUE(ini_.Value(kSection, "IgnoreReadErrorsOfD:\\", value));
  EXPECT_EQ(value, "0");
  EXPECT_EQ(ini_.Keys("Other"), std::vector<std::string>{"x"});
}

TEST_F(Settings, WithoutCDDrivesASaveWritesOnlyTheGlobalKeys) {
  ASSERT_TRUE(NewBench().Attach(GetModuleHandleA(nullptr)));
  TCFG settings(&info_);
  EXPECT_EQ(settings.Values.DriveCount, 0u);
  settings.Load(ini_.Path());
  EXPECT_EQ(settings.FindDrive(ParseTrackName("D:\\Track01.cda")), nullptr);
  // Without a change Save would write nothing, and there would be no keys to compare.
  settings.Values.UseLocalCDDB = true;
  settings.Save();
  // The section was empty before, so this is Save's own order of the global keys, with Priority
  // first and TitleFormat after the addresses.
  EXPECT_EQ(ini_.Keys(kSection),
            (std::vector<std::string>{"Priority", "UseCDDB", "UseLocalCDDB", "UseProxy", "Protocol",
                                      "CDDBAddress", "ProxyAddress", "TitleFormat", "UseCDText", "UseMusicBrainz",
                                      "MusicBrainzAddress", "UseCoverArt", "CoverArtAddress", "ContactEmail", "DeEmphasis", "UseAccurateRip",
                                       "AccurateRipAddress"}));
}

TEST_F(Settings, WhatASaveWroteLoadsBackIdentically) {
  // Two ASPI devices, because the values below use device number 1, which Load would turn into 0
  // if just one were found.
  MakeMachine(2);
  TConfigurationValues saved;
  {
    TCFG settings(&info_);
    settings.Load(ini_.Path());
    TConfigurationValues& v = settings.Values;
    v.Priority = 0;
    v.UseCDDB = v.UseLocalCDDB = v.UseProxy = true;
    v.Protocol = 1;
    v.CDDBAddress = "cddb.example:8880";
    v.ProxyAddress = "127.0.0.1:3128";
    // The percent signs and brackets must come back as they are, with nothing filled in or cut
    // off.
    v.TitleFormat = "%7 [%1] %%";
    // The values follow the order of TDrive's members; ReadOffset is not given and takes its
    // default.
    v.Drives[0] = {"D:\\", kInterfaceCdrom, 128, 1, 1, 65535, 100, true};
    v.Drives[1].BufferSize = 2;
    v.Drives[1].Speed = 180;
    // Copied before Save, so the comparison below is with what was meant to be written.
    saved = v;
    settings.Save();
  }
  // A new object, since one that has loaded ignores a further Load. The machine is unchanged, so
  // the same drive letters are looked up in the file.
  TCFG again(&info_);
  again.Load(ini_.Path());
  EXPECT_FALSE(ValuesDiffer(again.Values, saved));
  EXPECT_FALSE(again.IsModified());
}

}  // namespace
