#include <gtest/gtest.h>

#include "playback/hung_drives.h"

namespace {

THungDriveKey Key(const char* drive, uint32_t serial) {
  THungDriveKey key;
  key.drive = drive;
  key.serial = serial;
  TConfigurationValues values;
  AddSystemDrive(values, std::string(drive) + "\\", 0);
  key.options = values.Drives[0];
  return key;
}

class HungDrives : public ::testing::Test {
 protected:
  void TearDown() override { ForgetHungDrives(); }
};

TEST_F(HungDrives, AHungDriveStaysHungUntilItsDiscOrItsOptionsChange) {
  EXPECT_FALSE(IsDriveHung(Key("D:", 0x1111)));
  MarkDriveHung(Key("D:", 0x1111));
  EXPECT_TRUE(IsDriveHung(Key("D:", 0x1111)));
  EXPECT_TRUE(IsDriveHung(Key("d:", 0x1111))) << "drive names are letters in any case";
  EXPECT_FALSE(IsDriveHung(Key("E:", 0x1111))) << "other drives answer";

  // Another disc: the drive is tried again, and stays forgotten even when the
  // first disc comes back.
  EXPECT_FALSE(IsDriveHung(Key("D:", 0x2222)));
  EXPECT_FALSE(IsDriveHung(Key("D:", 0x1111)));

  // Any read option counts as a change; the drive's root does not.
  MarkDriveHung(Key("D:", 0x1111));
  THungDriveKey renamed = Key("D:", 0x1111);
  renamed.options.Root = "X:\\";
  EXPECT_TRUE(IsDriveHung(renamed));
  THungDriveKey retuned = Key("D:", 0x1111);
  retuned.options.Speed = 65535;
  EXPECT_FALSE(IsDriveHung(retuned));
  EXPECT_FALSE(IsDriveHung(Key("D:", 0x1111)));

  // A disc without a serial (0) is a disc like any other here.
  MarkDriveHung(Key("D:", 0));
  EXPECT_TRUE(IsDriveHung(Key("D:", 0)));
}

TEST_F(HungDrives, QuitForgetsThemAll) {
  MarkDriveHung(Key("D:", 1));
  MarkDriveHung(Key("E:", 2));
  MarkDriveHung(Key("D:", 3));  // marked again with another disc: the latest counts
  EXPECT_FALSE(IsDriveHung(Key("D:", 1)));
  MarkDriveHung(Key("D:", 3));
  EXPECT_TRUE(IsDriveHung(Key("D:", 3)));
  ForgetHungDrives();
  EXPECT_FALSE(IsDriveHung(Key("D:", 3)));
  EXPECT_FALSE(IsDriveHung(Key("E:", 2)));
}

}  // namespace
