/*
 * Translates between a drive's stored options and what the dialog holds, which is list indexes and
 * typed text. Stored values are searched for in the choice tables to find an index;
 * ApplyReadOptionChoices goes the other way and checks each index before using it. Typed numbers
 * go through parsers that turn unreadable text into 0 and then apply the limits.
 */
#include "config/read_options.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/common.h"

namespace {

template <typename Table>
int IndexOf(const Table& table, uint32_t value) {
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i] == value) return static_cast<int>(i);
  return kNoChoice;
}

template <typename Table>
bool InTable(const Table& table, int index) {
  return index >= 0 && static_cast<size_t>(index) < table.size();
}

uint32_t ClampReadRetries(uint64_t value) {
  return static_cast<uint32_t>(std::clamp<uint64_t>(value, kMinReadRetries, kMaxReadRetries));
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The field's unsigned number, saturated at the 32-bit maximum; 0 when unreadable.
uint64_t FieldNumber(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return 0;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    // Capping after each digit keeps the product far inside 64 bits however long the text is,
    // while the loop still goes on to find a later character that is no digit.
    value = std::min<uint64_t>(value * 10 + (c - '0'), std::numeric_limits<uint32_t>::max());
  }
  return value;
}

}  // namespace

std::string BufferSizeLabel(uint32_t sectors) {
  return DecimalText(sectors) + (sectors == 1 ? " sector" : " sectors");
}

int BufferSizeChoiceIndex(uint32_t sectors) { return IndexOf(BufferSizeChoices, sectors); }

int SpeedChoiceIndex(uint32_t speed) { return IndexOf(SpeedChoices, speed); }

unsigned AspiDeviceEntries(const TAspiDeviceTable& table) {
  // The count comes from the table itself and may exceed the arrays, hence the cap.
  return std::min<unsigned>(table.AspiDeviceCount, kMaxAspiDevices);
}

std::string AspiDeviceNameText(const TAspiDeviceTable& table, unsigned device) {
  if (device >= kMaxAspiDevices) return {};
  const char* name = table.AspiDeviceName[device];
  // A name that fills its whole buffer has no terminating zero, so the search for one is bounded.
  return std::string(name, strnlen(name, kAspiDeviceNameSize));
}

void ApplyReadOptionChoices(const ReadOptionChoices& choices, TDrive& drive) {
  // For the interface and the command style the index itself is stored; for buffer size and speed
  // it is the table's value at that index.
  if (InTable(InterfaceNames, choices.interface_index))
    drive.Interface = static_cast<uint8_t>(choices.interface_index);
  if (InTable(BufferSizeChoices, choices.buffer_size_index))
    drive.BufferSize = BufferSizeChoices[choices.buffer_size_index];
  drive.DeviceNumber = choices.device_index >= 0 && choices.device_index < int{kMaxAspiDevices}
                           ? static_cast<uint8_t>(choices.device_index)
                           : NoAspiDevice;
  if (InTable(CommandStyleNames, choices.command_style_index))
    drive.CommandStyle = static_cast<uint8_t>(choices.command_style_index);
  if (InTable(SpeedChoices, choices.speed_index)) drive.Speed = SpeedChoices[choices.speed_index];
  drive.ReadRetries = ReadRetriesFromText(choices.read_retries_text);
  drive.IgnoreReadErrors = choices.ignore_read_errors;
  drive.ReadOffset = ReadOffsetFromText(choices.read_offset_text);
  drive.SecureRead = choices.secure_read;
}

int32_t ReadOffsetFromText(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  int32_t value = 0;
  if (!ParseInt32(text, value)) return 0;
  // A parsed number beyond the limit becomes the limit, not 0.
  return std::clamp(value, -kMaxReadOffset, kMaxReadOffset);
}

uint32_t ReadRetriesFromText(std::string_view text) { return ClampReadRetries(FieldNumber(text)); }

uint32_t SteppedReadRetries(std::string_view text, int delta) {
  // Subtracted because the up arrow reports -1: "5" then gives 6. The arithmetic is signed, so "0"
  // with +1 gives -1, which is raised to 0 and then to the minimum of 1 instead of wrapping round
  // to the maximum.
  const int64_t stepped = static_cast<int64_t>(FieldNumber(text)) - delta;
  return ClampReadRetries(static_cast<uint64_t>(std::max<int64_t>(stepped, 0)));
}

std::string DriveListLine(const TDrive& drive, const TAspiDeviceTable& devices) {
  const bool known_interface = drive.Interface < InterfaceNames.size();
  std::string line = drive.Root + " [" + (known_interface ? InterfaceNames[drive.Interface] : "?") + "]";
  if (drive.Interface == kInterfaceAspi) {
    // Checked against the devices present now, since a stored number can outlast its device.
    const bool known_device = drive.DeviceNumber < AspiDeviceEntries(devices);
    line += " " + (known_device ? AspiDeviceNameText(devices, drive.DeviceNumber) : std::string("?"));
  }
  return line;
}
