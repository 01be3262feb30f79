/*
 * Gets the list of drives' offsets from the database and keeps a copy in the plug-in's data
 * folder, to fall back on when the fetch fails. Both sources go through the same strict parse, and
 * the error says which of them was at fault.
 */
#include "metadata/accuraterip/win32/drive_offsets_fetch.h"

#include "metadata/lookup_limits.h"
#include "metadata/win32/whole_file.h"

namespace {

bool Parse(const std::string& bytes, std::vector<TDriveOffsetEntry>& entries, std::string& error) {
  return ParseDriveOffsets(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), entries, error);
}

// A server that answered is not said to have been silent.
std::string WhatTheServerSaid(const std::string& address, unsigned status) {
  if (status == 0) return "no answer from " + address;
  if (status == 200) return "no whole answer from " + address;  // cut short or too large
  if (status == 404) return address + " answered not found";
  return address + " answered with status " + std::to_string(status);
}

}  // namespace

bool FetchDriveOffsets(const TAccurateRipService& service, const std::function<bool()>& cancelled,
                       std::vector<TDriveOffsetEntry>& entries, std::string& error, bool* kept_copy) {
  entries.clear();
  if (kept_copy) *kept_copy = false;
  const std::wstring folder = PluginDataFolder();
  // Stays empty without a data folder; the list is then neither kept nor looked for on disk.
  const std::wstring kept = folder.empty() ? std::wstring() : folder + L"\\DriveOffsets.bin";
  std::string bytes;
  unsigned status = 0;
  if (FetchAccurateRipFile(service, "DriveOffsets.bin", cancelled, bytes, status)) {
    // Parsed before it is kept, so a damaged download does not replace a good copy. It ends in an
    // error, without turning to the kept list.
    if (!Parse(bytes, entries, error)) {
      error = "AccurateRip's list of drives is damaged (" + error + ")";
      return false;
    }
    if (!kept.empty()) ReplaceWholeFile(kept, bytes);
    return true;
  }
  // Reached by every fetch that did not come whole, a cancelled one included.
  if (kept.empty() || ReadWholeFile(kept, kMaxReplyBytes, bytes) != TFileRead::Read) {
    error = "AccurateRip's list of drives cannot be had: " + WhatTheServerSaid(service.Address, status) +
            ", and none kept";
    return false;
  }
  if (!Parse(bytes, entries, error)) {
    error = "the kept list of drives is damaged (" + error + ")";
    return false;
  }
  if (kept_copy) *kept_copy = true;
  return true;
}
