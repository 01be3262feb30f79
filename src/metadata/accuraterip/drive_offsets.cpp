/*
 * Reads the list of drives' read offsets from its fixed-size records, writes such records, and
 * finds a drive in the entries. Parsing gives either every record or none. Names are stored as the
 * list spells them and folded to a common form when a lookup compares them, so both sides of the
 * comparison go through the same folding.
 */
#include "metadata/accuraterip/drive_offsets.h"

#include <cstring>

#include "common/common.h"

namespace {

constexpr size_t kNameBytes = 32;
constexpr size_t kNameAt = 2;
// The count starts at byte 34 and ends at 37; bytes 38 to 68 of the record are not read.
constexpr size_t kSubmissionsAt = kNameAt + kNameBytes;

// Upper case, runs of blanks as one, none at either end.
std::string Folded(std::string_view name) {
  // A blank is added only after a character that is not one, so "  Acme   dvd " becomes "ACME
  // DVD". Only the space counts as a blank here.
  std::string text;
  for (char c : name) {
    if (c == ' ') {
      if (!text.empty() && text.back() != ' ') text += ' ';
    } else {
      text += AsciiUpper(c);
    }
  }
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string RecordName(size_t index) { return "record " + DecimalText(static_cast<uint32_t>(index + 1)); }

}  // namespace

bool ParseDriveOffsets(const uint8_t* data, size_t bytes, std::vector<TDriveOffsetEntry>& entries,
                       std::string& error) {
  entries.clear();
  if (bytes == 0 || bytes % kDriveOffsetRecordBytes != 0) {
    error = bytes == 0 ? "the list is empty" : "the list is not made of whole records";
    return false;
  }
  std::vector<TDriveOffsetEntry> found;
  for (size_t index = 0; index < bytes / kDriveOffsetRecordBytes; ++index) {
    const uint8_t* record = data + index * kDriveOffsetRecordBytes;
    TDriveOffsetEntry entry;
    // The cast to 16 bits restores the sign: bytes 9B 02 give 667, and FE FF give 65534, which
    // becomes -2.
    entry.Offset = static_cast<int16_t>(record[0] | record[1] << 8);
    const uint8_t* name = record + kNameAt;
    // A name may fill all 32 bytes without a closing zero, so the length is bounded by the field.
    size_t length = 0;
    while (length < kNameBytes && name[length] != 0) ++length;
    for (size_t i = 0; i < length; ++i)
      if (name[i] < 0x20 || name[i] > 0x7E) {
        error = RecordName(index) + ": the drive's name is not text";
        return false;
      }
    entry.Name.assign(reinterpret_cast<const char*>(name), length);
    // Folding catches a name made of blanks alone as well as an empty one.
    if (Folded(entry.Name).empty()) {
      error = RecordName(index) + ": no drive named";
      return false;
    }
    if (entry.Offset > kMaxReadOffset || entry.Offset < -kMaxReadOffset) {
      error = RecordName(index) + ": offset " + SignedDecimalText(entry.Offset) + " is out of range";
      return false;
    }
    const uint8_t* count = record + kSubmissionsAt;
    entry.Submissions = static_cast<uint32_t>(count[0]) | static_cast<uint32_t>(count[1]) << 8 |
                        static_cast<uint32_t>(count[2]) << 16 | static_cast<uint32_t>(count[3]) << 24;
    found.push_back(std::move(entry));
  }
  entries = std::move(found);
  return true;
}

std::vector<uint8_t> DriveOffsetsBytes(const std::vector<TDriveOffsetEntry>& entries) {
  std::vector<uint8_t> out;
  for (const TDriveOffsetEntry& entry : entries) {
    // Starting from zeros pads short names and leaves the unread tail zero. Names beyond 32 bytes
    // are cut.
    uint8_t record[kDriveOffsetRecordBytes] = {};
    record[0] = static_cast<uint8_t>(entry.Offset);
    record[1] = static_cast<uint8_t>(static_cast<uint32_t>(entry.Offset) >> 8);
    std::memcpy(record + kNameAt, entry.Name.data(), entry.Name.size() < kNameBytes ? entry.Name.size() : kNameBytes);
    for (int i = 0; i < 4; ++i) record[kSubmissionsAt + i] = static_cast<uint8_t>(entry.Submissions >> (8 * i));
    out.insert(out.end(), record, record + sizeof record);
  }
  return out;
}

const TDriveOffsetEntry* FindDriveOffset(const std::vector<TDriveOffsetEntry>& entries, std::string_view vendor,
                                         std::string_view product) {
  // Folding comes after joining, so that blanks padding the vendor merge with the one before the
  // dash: "ACME    " and "DVD" give "ACME - DVD".
  const std::string wanted = Folded(std::string(vendor) + " - " + std::string(product));
  // Points into the caller's entries and lasts only as long as they stay unchanged. Between equal
  // submission counts the earlier entry wins.
  const TDriveOffsetEntry* best = nullptr;
  for (const TDriveOffsetEntry& entry : entries)
    if (Folded(entry.Name) == wanted && (!best || entry.Submissions > best->Submissions)) best = &entry;
  return best;
}
