/*
 * Checks how dialog input becomes the stored read options of a drive, and how a drive is shown as
 * a line of text. Typed numbers are forced into their ranges, list indexes are looked up in
 * tables, and ApplyReadOptionChoices combines both into a TDrive. SampleDrive supplies the
 * starting state, partly with values the tables lack, so a field that was kept can be told from
 * one that was written.
 */
#include "config/read_options.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ReadOptions, BufferSizeLabelsAndStoredValueLookups) {
  EXPECT_EQ(BufferSizeLabel(1), "1 sector");
  EXPECT_EQ(BufferSizeLabel(2), "2 sectors");
  EXPECT_EQ(BufferSizeLabel(128), "128 sectors");
  EXPECT_EQ(BufferSizeChoiceIndex(24), 5);
  // Only an exact match has an index; 25 is not rounded to the neighbouring 24.
  EXPECT_EQ(BufferSizeChoiceIndex(25), kNoChoice);
  EXPECT_EQ(BufferSizeChoiceIndex(0), kNoChoice);
  EXPECT_EQ(SpeedChoiceIndex(720), 2);
  EXPECT_EQ(SpeedChoiceIndex(65535), 6);
  EXPECT_EQ(SpeedChoiceIndex(700), kNoChoice);
}

TEST(ReadOptions, ReadRetriesFieldIsKeptWithinOneToHundred) {
  // Blanks around the digits are accepted but a sign is not: "+3" stores 1 and not 3.
  struct Case {
    const char* text;
    uint32_t stored;
  } cases[] = {
      {"", 1},     {"0", 1},   {"5", 5},     {"100", 100}, {"250", 100},
      {"500", 100}, {"99999999999999999999", 100},  // past 32 bits: still "larger than 100"
      {" 7 ", 7},  {"1a", 1},  {"-3", 1},    {"+3", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadRetriesFromText(c.text), c.stored) << '"' << c.text << '"';
}

TEST(ReadOptions, ReadOffsetFieldIsSignedAndKeptWithinWhatDrivesHave) {
  // Values out of range go to the nearer limit, but a number with too many digits counts as
  // unreadable and gives 0, unlike the retries field, where it gives the maximum.
  struct Case {
    const char* text;
    int32_t stored;
  } cases[] = {
      {"", 0},        {"6", 6},        {"+667", 667}, {" -472 ", -472}, {"5000", 5000},
      {"5001", 5000}, {"-99999", -5000}, {"99999999999999999999", 0}, {"6 samples", 0}, {"--6", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadOffsetFromText(c.text), c.stored) << '"' << c.text << '"';
}

TEST(ReadOptions, ArrowsStepTheFieldWithoutLeavingTheRange) {
  // The delta is subtracted, so -1 raises the value, and the range is applied after the step: 500
  // - 1 is 499, shown as 100 and not 99. 4294967295 + 1 must not wrap to 0, which would show 1. An
  // empty field counts as 0.
  struct Case {
    const char* text;
    int delta;
    uint32_t shown;
  } cases[] = {
      {"5", -1, 6},  {"5", +1, 4},     {"100", -1, 100}, {"1", +1, 1},
      {"", -1, 1},   {"", +1, 1},      {"500", +1, 100}, {"4294967295", -1, 100},
      {"50", -10, 60}, {"50", 100, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SteppedReadRetries(c.text, c.delta), c.shown) << '"' << c.text << "\" " << c.delta;
}

TDrive SampleDrive() {
  TDrive drive;
  drive.Root = "D:\\";
  drive.Interface = 1;
  drive.BufferSize = 25;  // not offered by the dialog
  drive.DeviceNumber = 0;
  drive.CommandStyle = 1;
  drive.Speed = 700;  // not offered either
  drive.ReadRetries = 5;
  drive.IgnoreReadErrors = false;
  return drive;
}

TEST(ReadOptions, ChoicesWriteEveryField) {
  TDrive drive = SampleDrive();
  ReadOptionChoices choices;
  choices.interface_index = 0;
  choices.buffer_size_index = 8;
  choices.device_index = 2;
  choices.command_style_index = 0;
  choices.speed_index = 6;
  choices.read_retries_text = "250";
  choices.ignore_read_errors = true;
  choices.read_offset_text = "-1164";
  choices.secure_read = true;
  ApplyReadOptionChoices(choices, drive);
  EXPECT_TRUE(drive.SecureRead);
  EXPECT_EQ(drive.ReadOffset, -1164);
  EXPECT_EQ(drive.Root, "D:\\");
  EXPECT_EQ(drive.Interface, 0);
  EXPECT_EQ(drive.BufferSize, 128u);
  EXPECT_EQ(drive.DeviceNumber, 2);
  EXPECT_EQ(drive.CommandStyle, 0);
  EXPECT_EQ(drive.Speed, 65535u);
  EXPECT_EQ(drive.ReadRetries, 100u);
  EXPECT_TRUE(drive.IgnoreReadErrors);
}

TEST(ReadOptions, ListsWithoutSelectionKeepTheDriveValueButTheDeviceBecomesNone) {
  TDrive drive = SampleDrive();
  ReadOptionChoices nothing;  // every list without a selection, empty retries field
  ApplyReadOptionChoices(nothing, drive);
  EXPECT_EQ(drive.Interface, 1);
  EXPECT_EQ(drive.BufferSize, 25u);
  // No selection in the device list is itself a choice, so the sample's device 0 is overwritten.
  EXPECT_EQ(drive.DeviceNumber, NoAspiDevice);
  EXPECT_EQ(drive.CommandStyle, 1);
  EXPECT_EQ(drive.Speed, 700u);
  EXPECT_EQ(drive.ReadRetries, 1u);

  // An index past a table (which the dialog's lists cannot give) is no selection either.
  ReadOptionChoices past;
  // Indexes 9 and 7 are one above those the previous test uses, where 8 gives 128 and 6 gives
  // 65535.
  past.interface_index = 3;
  past.buffer_size_index = 9;
  past.command_style_index = 2;
  past.speed_index = 7;
  ApplyReadOptionChoices(past, drive);
  EXPECT_EQ(drive.Interface, 1);
  EXPECT_EQ(drive.BufferSize, 25u);
  EXPECT_EQ(drive.CommandStyle, 1);
  EXPECT_EQ(drive.Speed, 700u);
}

TEST(ReadOptions, DriveListLinesStayInsideTheTables) {
  TAspiDeviceTable devices{};
  devices.AspiDeviceCount = 2;
  std::strcpy(devices.AspiDeviceName[0], "VENDOR  CD-ROM DRIVE");
  // Fills the whole field, so a search for the terminator would run on past this name.
  std::memset(devices.AspiDeviceName[1], 'X', kAspiDeviceNameSize);  // no terminating zero

  TDrive drive = SampleDrive();
  struct Case {
    uint8_t interface_value;
    uint8_t device;
    const char* line;
  } cases[] = {
      {1, 0, "D:\\ [SPTI]"},
      {2, 255, "D:\\ [Win32]"},
      {0, 0, "D:\\ [ASPI] VENDOR  CD-ROM DRIVE"},
      {0, 1, "D:\\ [ASPI] XXXXXXXXXXXXXXXXXXXXXXXXX"},  // 25 characters at most
      {0, 2, "D:\\ [ASPI] ?"},                          // past the devices found
      {0, 255, "D:\\ [ASPI] ?"},                        // "none"
      {3, 0, "D:\\ [?]"},
      {255, 0, "D:\\ [?]"},
  };
  for (const Case& c : cases) {
    drive.Interface = c.interface_value;
    drive.DeviceNumber = c.device;
    EXPECT_EQ(DriveListLine(drive, devices), c.line);
  }

  // A device count beyond the arrays never leads past them.
  devices.AspiDeviceCount = 200;
  EXPECT_EQ(AspiDeviceEntries(devices), kMaxAspiDevices);
  drive.Interface = 0;
  // 20 is below the claimed count of 200, so only the bound on the table's size keeps it from
  // being used as an index.
  drive.DeviceNumber = 20;
  EXPECT_EQ(DriveListLine(drive, devices), "D:\\ [ASPI] ?");
}

}  // namespace
