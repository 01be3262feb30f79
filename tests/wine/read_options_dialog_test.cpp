// The read-options dialog of one drive: the shipped DLL's template, run with the
// dialog procedure linked into this program (the configuration dialog that opens
// it for a user is tested on its own).
#include <gtest/gtest.h>

#include <cstring>

#include "config/read_options.h"
#include "config/win32/config_dialog_state.h"
#include "config/win32/read_options_dialog.h"
#include "resources/resource.h"
#include "win32/dialog_driver.h"
#include "win32/screenshot.h"

namespace {

// Runs the read-options dialog on a made-up drive and checks what it shows, what can be chosen,
// and what OK or Cancel leaves in the drive. The fixture owns the drive and the settings draft and
// hands them to the dialog procedure through two global pointers, set before a dialog opens. A
// test changes the drive, calls RunDialog to act on the window and close it, then reads the drive
// once the dialog has ended. The template library is loaded once for the whole suite.
const std::vector<std::string> kBufferSizeItems = {"1 sector",   "2 sectors",  "4 sectors",
                                                   "8 sectors",  "16 sectors", "24 sectors",
                                                   "32 sectors", "64 sectors", "128 sectors"};

class ReadOptionsDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(PrepareDialogHost());
    // Mapped as data, the DLL gives its resources but none of its code runs, so the dialog
    // procedure under test is the one linked here.
    templates_ = LoadLibraryExA("in_Vantrel.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(templates_, nullptr);
  }
  static void TearDownTestSuite() { FreeLibrary(templates_); }

  void SetUp() override {
    TAspiDeviceTable& devices = draft_.AspiDevices;
    devices = TAspiDeviceTable{};
    devices.AspiDeviceCount = 2;
    std::strcpy(devices.AspiDeviceName[0], "ALPHA   CD-ROM 1");
    std::strcpy(devices.AspiDeviceName[1], "BETA    DVD-ROM 2");
    drive_.Root = "D:\\";
    drive_.Interface = kInterfaceAspi;
    drive_.BufferSize = 24;
    drive_.DeviceNumber = 1;
    drive_.CommandStyle = 1;
    drive_.Speed = 720;
    drive_.ReadRetries = 5;
    drive_.IgnoreReadErrors = false;
    // DialogBoxParamA passes 0 to the procedure, so these globals are how it reaches the draft and
    // the drive; both must be set before Open.
    ConfigTarget = &draft_;
    SelectedDrive = &drive_;
  }
  // The pointers lead into the fixture object, which gtest destroys after the test.
  void TearDown() override {
    ConfigTarget = nullptr;
    SelectedDrive = nullptr;
  }

  // Opens the dialog on a session thread of its own and returns it.
  HWND Open(std::unique_ptr<DialogSession>& session) {
    // DialogBoxParamA returns when the dialog has ended, so result_ is written late and on the
    // session's thread; read it after WaitForClose, not before.
    session = std::make_unique<DialogSession>([this] {
      result_ = DialogBoxParamA(templates_, MAKEINTRESOURCEA(IDD_READ_OPTIONS), nullptr,
                                ReadOptionsDialogProc, 0);
    });
    return session->WaitForDialog("Drive D:\\ read options");
  }

  // Runs one dialog: `act` works on its window, then `closer` ends it.
  void RunDialog(const std::function<void(HWND)>& act, int closer = IDOK) {
    // The test's own thread runs `act` against a window of another thread. An ASSERT that fails
    // here leaves just this helper, and the calling test goes on to its own checks.
    std::unique_ptr<DialogSession> session;
    HWND dialog = Open(session);
    ASSERT_NE(dialog, nullptr);
    act(dialog);
    Click(dialog, closer);
    ASSERT_TRUE(session->WaitForClose());
    // The dialog ends with the ID of the button that closed it, IDOK or IDCANCEL.
    EXPECT_EQ(result_, closer);
  }

  static HMODULE templates_;
  TSettingsDraft draft_;
  TDrive drive_;
  INT_PTR result_ = 0;
};

HMODULE ReadOptionsDialog::templates_ = nullptr;

TEST_F(ReadOptionsDialog, ShowsTheDriveAndOkWritesItBackWithRetriesClamped) {
  drive_.Interface = kInterfaceSpti;
  drive_.ReadRetries = 500;
  drive_.IgnoreReadErrors = true;
  drive_.ReadOffset = -472;
  // Copied after the changes above, so the retry count, put to 100 below, is the one field
  // expected to change.
  const TDrive before = drive_;
  RunDialog([](HWND dialog) {
    // Positions in this list go with the interface constants: item 0 is kInterfaceAspi, item 1
    // kInterfaceSpti and item 2, Win32, kInterfaceCdrom.
    EXPECT_EQ(ComboItems(dialog, IDC_INTERFACE), (std::vector<std::string>{"ASPI", "SPTI", "Win32"}));
    EXPECT_EQ(ComboItems(dialog, IDC_BUFFER_SIZE), kBufferSizeItems);
    EXPECT_EQ(ComboItems(dialog, IDC_ASPI_DEVICE),
              (std::vector<std::string>{"ALPHA   CD-ROM 1", "BETA    DVD-ROM 2"}));
    EXPECT_EQ(ComboItems(dialog, IDC_COMMAND_STYLE), (std::vector<std::string>{"SCSI-3", "SCSI-2"}));
    EXPECT_EQ(ComboItems(dialog, IDC_SPEED),
              (std::vector<std::string>{"1x", "2x", "4x", "8x", "16x", "32x", "Maximum"}));
    EXPECT_EQ(ComboSelection(dialog, IDC_INTERFACE), 1);
    EXPECT_EQ(ComboSelection(dialog, IDC_BUFFER_SIZE), 5);  // 24 sectors
    EXPECT_EQ(ComboSelection(dialog, IDC_ASPI_DEVICE), 1);
    EXPECT_EQ(ComboSelection(dialog, IDC_COMMAND_STYLE), 1);
    EXPECT_EQ(ComboSelection(dialog, IDC_SPEED), 2);  // 4x
    EXPECT_EQ(ControlText(dialog, IDC_SPEED), "4x");
    // The stored 500 is shown as it is; the cut to 100 comes with OK, not when the dialog opens.
    EXPECT_EQ(ControlText(dialog, IDC_READ_RETRIES), "500");
    EXPECT_TRUE(IsChecked(dialog, IDC_IGNORE_READ_ERRORS));
    EXPECT_EQ(ControlText(dialog, IDC_READ_OFFSET), "-472");
    EXPECT_FALSE(IsControlEnabled(dialog, IDC_ASPI_DEVICE)) << "SPTI needs no ASPI device";
    EXPECT_FALSE(SaveScreenshot(dialog, "read_options_stored_500").empty());
  });
  TDrive expected = before;
  expected.ReadRetries = 100;
  EXPECT_EQ(drive_.Interface, expected.Interface);
  EXPECT_EQ(drive_.BufferSize, expected.BufferSize);
  EXPECT_EQ(drive_.DeviceNumber, expected.DeviceNumber);
  EXPECT_EQ(drive_.CommandStyle, expected.CommandStyle);
  EXPECT_EQ(drive_.Speed, expected.Speed);
  EXPECT_EQ(drive_.ReadRetries, expected.ReadRetries);
  EXPECT_EQ(drive_.IgnoreReadErrors, expected.IgnoreReadErrors);
  EXPECT_EQ(drive_.ReadOffset, expected.ReadOffset);
}

TEST_F(ReadOptionsDialog, InterfaceChoiceEnablesTheDeviceListWhichKeepsItsSelection) {
  RunDialog([](HWND dialog) {
    EXPECT_TRUE(IsControlEnabled(dialog, IDC_ASPI_DEVICE));
    ChooseComboItem(dialog, IDC_INTERFACE, 1);
    EXPECT_FALSE(IsControlEnabled(dialog, IDC_ASPI_DEVICE));
    EXPECT_EQ(ComboSelection(dialog, IDC_ASPI_DEVICE), 1);
    ChooseComboItem(dialog, IDC_INTERFACE, 0);
    EXPECT_TRUE(IsControlEnabled(dialog, IDC_ASPI_DEVICE));
    // Device 0 is chosen while ASPI is on. The switch to Win32 then disables the list, yet OK
    // still stores this choice as DeviceNumber 0.
    ChooseComboItem(dialog, IDC_ASPI_DEVICE, 0);
    ChooseComboItem(dialog, IDC_INTERFACE, 2);
    EXPECT_FALSE(IsControlEnabled(dialog, IDC_ASPI_DEVICE));
    // Item 8 is 128 sectors, command style item 0 is SCSI-3, and speed item 6 is Maximum, stored
    // as 65535.
    ChooseComboItem(dialog, IDC_BUFFER_SIZE, 8);
    ChooseComboItem(dialog, IDC_COMMAND_STYLE, 0);
    ChooseComboItem(dialog, IDC_SPEED, 6);
    Click(dialog, IDC_IGNORE_READ_ERRORS);
  });
  EXPECT_EQ(drive_.Interface, kInterfaceCdrom);
  EXPECT_EQ(drive_.DeviceNumber, 0);
  EXPECT_EQ(drive_.BufferSize, 128u);
  EXPECT_EQ(drive_.CommandStyle, 0);
  EXPECT_EQ(drive_.Speed, 65535u);
  EXPECT_TRUE(drive_.IgnoreReadErrors);
}

// The edit drops characters that are not digits, so "4x7" shows 47, but it does not check the
// range: 250 stays on show and OK stores 100. Zero and an empty edit both store 1. The drive is
// not reset between cases, so each later dialog opens with the count the one before it stored.
TEST_F(ReadOptionsDialog, TypedRetriesAreDigitsOnlyAndStoredWithinOneToHundred) {
  struct Case {
    const char* typed;
    const char* shown;
    uint32_t stored;
  } cases[] = {
      {"250", "250", 100}, {"0", "0", 1}, {"", "", 1}, {"12", "12", 12}, {"4x7", "47", 47},
  };
  for (const Case& c : cases) {
    RunDialog([&c](HWND dialog) {
      TypeText(dialog, IDC_READ_RETRIES, c.typed);
      EXPECT_EQ(ControlText(dialog, IDC_READ_RETRIES), c.shown);
    });
    EXPECT_EQ(drive_.ReadRetries, c.stored) << '"' << c.typed << '"';
  }
}

// Unlike the retries, the offset may be negative or 0. 9999 is cut to 5000; text with no number in
// it, empty or "x", stores 0.
TEST_F(ReadOptionsDialog, TypedReadOffsetIsSignedAndStoredWithinWhatDrivesHave) {
  struct Case {
    const char* typed;
    int32_t stored;
  } cases[] = {{"667", 667}, {"-1164", -1164}, {"9999", 5000}, {"", 0}, {"x", 0}};
  for (const Case& c : cases) {
    // No case expects 48, so the 0 of the last two must come from the text and not from an offset
    // left in place.
    drive_.ReadOffset = 48;
    RunDialog([&c](HWND dialog) { TypeText(dialog, IDC_READ_OFFSET, c.typed); });
    EXPECT_EQ(drive_.ReadOffset, c.stored) << '"' << c.typed << '"';
  }
}

// A step starts from the text in the edit and stops at the bounds: 100 up stays 100, 1 down stays
// 1, and an empty edit goes up to 1.
TEST_F(ReadOptionsDialog, ArrowsStepTheRetriesWithinOneToHundred) {
  struct Case {
    const char* start;
    bool up;
    const char* shown;
  } cases[] = {
      {"5", true, "6"}, {"5", false, "4"}, {"100", true, "100"}, {"1", false, "1"}, {"", true, "1"},
  };
  for (const Case& c : cases) {
    RunDialog([&c](HWND dialog) {
      TypeText(dialog, IDC_READ_RETRIES, c.start);
      PressUpDownArrow(dialog, IDC_READ_RETRIES_ARROWS, c.up);
      EXPECT_EQ(ControlText(dialog, IDC_READ_RETRIES), c.shown) << c.start << (c.up ? " up" : " down");
    });
  }
}

// The choices made here differ from SetUp's values, so a write on Cancel would show in the checks:
// Win32 against ASPI, 1 sector against 24, 77 retries against 5.
TEST_F(ReadOptionsDialog, CancelLeavesTheDriveUntouched) {
  RunDialog(
      [](HWND dialog) {
        ChooseComboItem(dialog, IDC_INTERFACE, 2);
        ChooseComboItem(dialog, IDC_BUFFER_SIZE, 0);
        ChooseComboItem(dialog, IDC_SPEED, 0);
        TypeText(dialog, IDC_READ_RETRIES, "77");
        Click(dialog, IDC_IGNORE_READ_ERRORS);
      },
      IDCANCEL);
  EXPECT_EQ(drive_.Interface, kInterfaceAspi);
  EXPECT_EQ(drive_.BufferSize, 24u);
  EXPECT_EQ(drive_.Speed, 720u);
  EXPECT_EQ(drive_.ReadRetries, 5u);
  EXPECT_FALSE(drive_.IgnoreReadErrors);
}

// A combo box with no selection leaves its field alone on OK, so 7, 25, 3 and 700 come back
// unchanged. The device number is the exception: with no device to select, 0 turns into
// NoAspiDevice.
TEST_F(ReadOptionsDialog, ValuesTheListsDoNotOfferShowNoSelectionAndAreKept) {
  // SetUp's two names stay in the table; the list goes by the count and comes up empty.
  draft_.AspiDevices.AspiDeviceCount = 0;  // ASPI missing
  drive_.Interface = 7;
  drive_.BufferSize = 25;
  drive_.CommandStyle = 3;
  drive_.Speed = 700;
  drive_.DeviceNumber = 0;
  RunDialog([](HWND dialog) {
    for (int id : {IDC_INTERFACE, IDC_BUFFER_SIZE, IDC_ASPI_DEVICE, IDC_COMMAND_STYLE, IDC_SPEED})
      EXPECT_EQ(ComboSelection(dialog, id), -1) << id;
    EXPECT_TRUE(ComboItems(dialog, IDC_ASPI_DEVICE).empty());
    EXPECT_FALSE(IsControlEnabled(dialog, IDC_ASPI_DEVICE));
    // Text typed into the speed box is not a choice.
    TypeText(dialog, IDC_SPEED, "12x");
  });
  EXPECT_EQ(drive_.Interface, 7);
  EXPECT_EQ(drive_.BufferSize, 25u);
  EXPECT_EQ(drive_.CommandStyle, 3);
  EXPECT_EQ(drive_.Speed, 700u);
  EXPECT_EQ(drive_.DeviceNumber, NoAspiDevice);

  // "ASPI" with no device to choose: the empty list is enabled and OK stores "none".
  RunDialog([](HWND dialog) {
    // This second dialog starts from what the first one left: interface 7 and no device.
    ChooseComboItem(dialog, IDC_INTERFACE, 0);
    EXPECT_TRUE(IsControlEnabled(dialog, IDC_ASPI_DEVICE));
  });
  EXPECT_EQ(drive_.Interface, kInterfaceAspi);
  EXPECT_EQ(drive_.DeviceNumber, NoAspiDevice);
}

}  // namespace
