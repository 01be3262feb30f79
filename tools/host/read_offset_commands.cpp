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
#include "metadata/accuraterip/offset_search.h"
#include "metadata/accuraterip/win32/accuraterip_lookup.h"
#include "metadata/accuraterip/win32/drive_offsets_fetch.h"
#include "rip_verification.h"
#include "run_setting.h"
#include "tool_output.h"
#include "track_list.h"
#include "win32/extended_read_client.h"

namespace {

constexpr int32_t kSearchRange = kMaxReadOffset;
// The probe starts this sector of the track: a multiple of 3, so that its
// time in milliseconds is exact, and before sector 450 by more than the range.
constexpr uint32_t kProbeStartSector = 438;
constexpr uint32_t kProbeSectors = 22;  // through sector 459: past sector 450's end by more than the range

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
  const bool answered = InquireDrive(drive, identity).Ok();
  CloseDrive(drive);
  if (!answered) return false;
  vendor = identity.vendor;
  product = identity.product;
  return true;
}

// The drive's words around the track's sector 450, uncorrected.
bool ReadProbe(const ExtendedReadClient& client, char letter, unsigned track, TOffsetProbe& probe) {
  int size = 0, bits = 0, channels = 0, rate = 0;
  intptr_t handle = client.open(TrackFileName(letter, static_cast<int>(track)).c_str(), &size, &bits, &channels, &rate);
  if (!handle) return false;
  std::vector<uint8_t> pcm(kProbeSectors * kSectorBytes);
  size_t got = 0;
  if (client.setTime(handle, static_cast<int>(kProbeStartSector * 1000 / kSectorsPerSecond)))
    while (got < pcm.size()) {
      size_t piece = client.getData(handle, reinterpret_cast<char*>(pcm.data() + got), pcm.size() - got, nullptr);
      if (piece == 0 || piece == kExtendedReadError) break;
      got += piece;
    }
  client.close(handle);
  if (got < pcm.size()) return false;
  const size_t first = (kOffsetFindingSector - kProbeStartSector) * kSectorFrames - kSearchRange;
  probe.Words.resize(OffsetProbeFrames(kSearchRange));
  for (size_t i = 0; i < probe.Words.size(); ++i) {
    const uint8_t* frame = pcm.data() + (first + i) * 4;
    probe.Words[i] = frame[0] | frame[1] << 8 | frame[2] << 16 | static_cast<uint32_t>(frame[3]) << 24;
  }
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
  if (!entry) {
    Say(drive + ": not listed\n");
    return true;
  }
  Say(drive + ": read offset " + SignedOffset(entry->Offset) + " (AccurateRip's list, " +
      std::to_string(entry->Submissions) + " submissions)\n");
  return true;
}

bool FindOffsetFromDisc(HMODULE plugin, char letter) {
  const DWORD started = GetTickCount();
  const TDiscTOC toc = ReadDriveToc(letter);
  TAccurateRipQuery query;
  if (!AccurateRipIdsOf(toc, query.Ids)) {
    Complain("no audio disc in " + std::string(1, letter) + ":");
    return false;
  }
  ExtendedReadClient client(plugin);
  std::vector<TOffsetProbe> probes;
  for (unsigned track = TocFirstTrack(toc); track <= TocLastTrack(toc); ++track) {
    TAudioTrackPlace place;
    TOffsetProbe probe;
    if (!AudioTrackPlaceOf(toc, track, place) || TrackLengthSectors(toc, track) <= kProbeStartSector + kProbeSectors)
      continue;
    probe.TrackIndex = place.Index;
    if (ReadProbe(client, letter, track, probe)) probes.push_back(std::move(probe));
  }
  static_cast<TAccurateRipService&>(query) = ToolAccurateRipService();
  std::vector<TAccurateRipPressing> pressings;
  const TAccurateRipOutcome outcome = LookupAccurateRip(query, [] { return false; }, pressings);
  if (outcome != TAccurateRipOutcome::Found) {
    Complain(outcome == TAccurateRipOutcome::NotInDatabase ? "AccurateRip does not know the disc: no offset to find"
                                                           : "the AccurateRip database gave no usable answer");
    return false;
  }
  const TOffsetFound found = FindReadOffset(probes, kSearchRange, pressings);
  const std::string took = " (searched -5000 to +5000 samples on " + std::to_string(probes.size()) +
                           " tracks, " + std::to_string(GetTickCount() - started) + " ms)";
  if (!found.Found) {
    Complain("no read offset found that two tracks confirm" + took);
    return false;
  }
  std::string tracks;
  for (unsigned index : found.Tracks) tracks += (tracks.empty() ? "" : ", ") + std::to_string(index + 1);
  Say("read offset " + SignedOffset(found.Offset) + ", confirmed by tracks " + tracks + took + "\n");
  return true;
}
