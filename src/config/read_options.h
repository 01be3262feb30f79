// The choice tables of the drive read-options dialog and the rules that move a
// drive's options between the record and the dialog's choices. In every table the
// combo box item index equals the table index.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/settings_values.h"
#include "device/aspi_devices.h"

// A combo box or list box without a selection.
constexpr int kNoChoice = -1;

constexpr std::array<const char*, 3> InterfaceNames = {"ASPI", "SPTI", "Win32"};
constexpr std::array<uint32_t, 9> BufferSizeChoices = {1, 2, 4, 8, 16, 24, 32, 64, 128};
constexpr std::array<const char*, 2> CommandStyleNames = {"SCSI-3", "SCSI-2"};
constexpr std::array<uint32_t, 7> SpeedChoices = {180, 360, 720, 1440, 2880, 5760, 65535};
constexpr std::array<const char*, 7> SpeedNames = {"1x", "2x", "4x", "8x", "16x", "32x", "Maximum"};

constexpr uint32_t kMinReadRetries = 1;
constexpr uint32_t kMaxReadRetries = 100;

// "1 sector", "2 sectors", ...
std::string BufferSizeLabel(uint32_t sectors);
// The table index of a stored value, or kNoChoice when the dialog does not offer it.
int BufferSizeChoiceIndex(uint32_t sectors);
int SpeedChoiceIndex(uint32_t speed);

// The number of usable entries of the ASPI device table (never past its arrays).
unsigned AspiDeviceEntries(const TAspiDeviceTable& table);
// A device's display name, up to its terminating zero and never past its buffer.
std::string AspiDeviceNameText(const TAspiDeviceTable& table, unsigned device);

// The read-options dialog's controls as the user left them.
struct ReadOptionChoices {
  int interface_index = kNoChoice;
  int buffer_size_index = kNoChoice;
  int device_index = kNoChoice;
  int command_style_index = kNoChoice;
  int speed_index = kNoChoice;
  std::string read_retries_text;
  bool ignore_read_errors = false;
  std::string read_offset_text;
  bool secure_read = false;
};

// Writes every option field of the drive from the choices. A list without a
// selection keeps the drive's previous value, except the device list, whose empty
// selection means "no device" (NoAspiDevice).
void ApplyReadOptionChoices(const ReadOptionChoices& choices, TDrive& drive);

// The unsigned number in the read-retries field (blanks around it allowed, too
// large a number saturates; anything else counts as 0), kept within 1..100.
uint32_t ReadRetriesFromText(std::string_view text);
// The field's number after an arrow press that reports `delta` (the up arrow -1,
// the down arrow +1 in the control's default range), kept within 1..100.
uint32_t SteppedReadRetries(std::string_view text, int delta);

// The signed number in the read-offset field (blanks around it allowed), kept
// within the offsets drives have; 0 for empty or unreadable text.
int32_t ReadOffsetFromText(std::string_view text);

// A line of the General page's drive list: "D:\ [SPTI]" or "D:\ [ASPI] vendor
// product". An interface or device number outside the tables shows as "?".
std::string DriveListLine(const TDrive& drive, const TAspiDeviceTable& devices);
