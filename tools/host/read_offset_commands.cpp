/*
 * Gets a drive's read offset in two ways, each printing its answer or complaining and returning
 * false. PrintListedOffset asks the drive for its vendor and product and looks them up in a
 * fetched list. FindOffsetFromDisc hands SearchDiscOffset callbacks for the database and the track
 * reads, then words the outcome. The cancel callbacks always answer false, so neither command
 * stops early on request.
 */
#include "read_offset_commands.h"

#include <string>
#include <vector>

#include "common/version.h"
#include "config/settings_values.h"
#include "device/interfaces.h"
#include "device/toc.h"
#include "device/win32/drives.h"
#include "drive_toc.h"
#include "metadata/accuraterip/accuraterip_ids.h"
#include "metadata/accuraterip/disc_offset_search.h"
#include "metadata/accuraterip/win32/accuraterip_lookup.h"
#include "metadata/accuraterip/win32/drive_offsets_fetch.h"
#include "rip_verification.h"
#include "run_setting.h"
#include "tool_output.h"
#include "track_list.h"
#include "win32/extended_read_client.h"

namespace {

// The vendor and product the drive's INQUIRY gives, through SPTI.
bool DriveNames(char letter, std::string& vendor, std::string& product) {
  const TDriveOps* ops = DriveOfInterface(kInterfaceSpti);
  if (!ops) return false;
  TDriveAddress address;
  address.drive = std::string(1, letter) + ":";
  address.single_request = true;
  TOpenDrive drive;
  if (!OpenDrive(*ops, address, drive).Ok()) return false;
  TDriveIdentity identity;
  // Kept in a variable so that the drive is closed whether or not it answered.
  const bool answered = InquireDrive(drive, identity).Ok();
  CloseDrive(drive);
  if (!answered) return false;
  vendor = identity.vendor;
  product = identity.product;
  return true;
}

}  // namespace

bool PrintListedOffset(char letter) {
  std::string vendor, product;
  if (!DriveNames(letter, vendor, product)) {
    Complain("the drive in " + std::string(1, letter) + ": does not say what it is (INQUIRY)");
    return false;
  }
  std::vector<TDriveOffsetEntry> entries;
  std::string error;
  if (!FetchDriveOffsets(ToolAccurateRipService(), [] { return false; }, entries, error)) {
    Complain(error);
    return false;
  }
  const std::string drive = std::string(1, letter) + ": " + vendor + " - " + product;
  const TDriveOffsetEntry* entry = FindDriveOffset(entries, vendor, product);
  // A drive missing from the list is still an answer, so this returns true.
  if (!entry) {
    Say(drive + ": not listed\n");
    return true;
  }
  Say(drive + ": read offset " + SignedOffset(entry->Offset) + " (AccurateRip's list, " +
      std::to_string(entry->Submissions) + " submissions)\n");
  return true;
}

bool FindOffsetFromDisc(HMODULE plugin, char letter) {
  // The later unsigned subtraction stays right even if the tick count wraps once in between.
  const DWORD started = GetTickCount();
  const TDiscTOC toc = ReadDriveToc(letter);
  ExtendedReadClient client(plugin);
  TDiscOffsetSearch search;
  search.look_up = [](const TAccurateRipIds& ids, std::vector<TAccurateRipPressing>& pressings) {
    TAccurateRipQuery query;
    // Fills just the service part of the query, its base class; the disc's ids are set after it.
    static_cast<TAccurateRipService&>(query) = ToolAccurateRipService();
    query.Ids = ids;
    return LookupAccurateRip(query, [] { return false; }, pressings);
  };
  search.read_track = [&](unsigned track, uint32_t first_sector, uint8_t* pcm, size_t bytes) {
    // The tool's run set the plug-in to correct nothing.
    return client.ReadPiece(TrackFileName(letter, static_cast<int>(track)).c_str(), first_sector, pcm, bytes);
  };
  search.cancelled = [] { return false; };
  const TDiscOffsetResult result = SearchDiscOffset(toc, search);
  std::string text = DiscOffsetResultText(result);
  // Replaces the general wording with one that names the drive.
  if (result.Outcome == TDiscOffsetOutcome::NoAudioDisc) text = "no audio disc in " + std::string(1, letter) + ":";
  // The time to the answer, reads and the database's answer included.
  const std::string took = ", " + std::to_string(GetTickCount() - started) + " ms";
  if (result.Outcome != TDiscOffsetOutcome::Found) {
    Complain(text);
    return false;
  }
  // Drops the text's last character and puts the ")" back after the time, so "(x)" becomes "(x,
  // 812 ms)"; the text of a found offset therefore has to end in a closing bracket.
  Say(text.substr(0, text.size() - 1) + took + ")\n");
  return true;
}
