/*
 * Runs the search for a drive's read offset from start to end: the disc's ids, its database
 * record, a stretch of samples from each track long enough, then the match of all of them
 * together. The caller's functions do the asking and reading, while this code picks the tracks,
 * cuts the samples to what the matching needs and turns each way of ending into an outcome. A
 * second function words that outcome for the user.
 */
#include "metadata/accuraterip/disc_offset_search.h"

#include <string>
#include <vector>

#include "disc/accuraterip_checksum.h"

namespace {

// The read starts this sector of the track: before sector 450 by more than
// the search's range, and a multiple of 3, so that a reader seeking by
// milliseconds lands on it exactly.
constexpr uint32_t kProbeFirstSector = 438;
// With sectors of 588 frames and a range of 5000, the read has (450 - 438) x 588 = 7056 frames
// before sector 450 and 9 x 588 = 5292 after it. Changing the range or either constant must keep
// both at or above the range, which the assertion checks.
constexpr uint32_t kProbeSectors = 22;  // through sector 459: past sector 450's end by more than the range
static_assert((kOffsetFindingSector - kProbeFirstSector) * kSectorFrames >= kDiscOffsetSearchRange &&
              (kProbeFirstSector + kProbeSectors - kOffsetFindingSector - 1) * kSectorFrames >= kDiscOffsetSearchRange);

// Cuts the probe out of the sectors read. For a range of 5000 it skips 7056 - 5000 = 2056 frames
// and takes 588 + 2 x 5000 = 10588, so that the middle of the probe is sector 450 as read. A frame
// is 4 bytes, lowest first: 01 02 03 04 becomes 0x04030201.
void ProbeFromPcm(const std::vector<uint8_t>& pcm, TOffsetProbe& probe) {
  const size_t first = (kOffsetFindingSector - kProbeFirstSector) * kSectorFrames - kDiscOffsetSearchRange;
  probe.Words.resize(OffsetProbeFrames(kDiscOffsetSearchRange));
  for (size_t i = 0; i < probe.Words.size(); ++i) {
    const uint8_t* frame = pcm.data() + (first + i) * 4;
    probe.Words[i] = frame[0] | frame[1] << 8 | frame[2] << 16 | static_cast<uint32_t>(frame[3]) << 24;
  }
}

}  // namespace

TDiscOffsetResult SearchDiscOffset(const TDiscTOC& toc, const TDiscOffsetSearch& search) {
  // The outcome starts as Cancelled, so the plain returns below report a cancellation without
  // setting anything.
  TDiscOffsetResult result;
  // False means stop. Progress may be left unset, but cancelled is called without a test and must
  // be set, as must look_up and read_track.
  auto step = [&](const std::string& what) {
    if (search.progress) search.progress(what);
    return !search.cancelled();
  };
  TAccurateRipIds ids;
  if (!AccurateRipIdsOf(toc, ids)) {
    result.Outcome = TDiscOffsetOutcome::NoAudioDisc;
    return result;
  }
  if (!step("Asking AccurateRip for the disc...")) return result;
  std::vector<TAccurateRipPressing> pressings;
  switch (search.look_up(ids, pressings)) {
    case TAccurateRipOutcome::Found: break;
    case TAccurateRipOutcome::NotInDatabase: result.Outcome = TDiscOffsetOutcome::NotInDatabase; return result;
    case TAccurateRipOutcome::Failed: result.Outcome = TDiscOffsetOutcome::NoAnswer; return result;
    case TAccurateRipOutcome::Cancelled: return result;
  }
  std::vector<unsigned> tracks;
  for (unsigned track = TocFirstTrack(toc); track <= TocLastTrack(toc); ++track) {
    TAudioTrackPlace place;
    // A track must be longer than the last sector read: 461 sectors are enough, 460 are not.
    if (AudioTrackPlaceOf(toc, track, place) && TrackLengthSectors(toc, track) > kProbeFirstSector + kProbeSectors)
      tracks.push_back(track);
  }
  std::vector<TOffsetProbe> probes;
  std::vector<uint8_t> pcm(kProbeSectors * kSectorBytes);
  for (size_t i = 0; i < tracks.size(); ++i) {
    if (!step("Reading track " + std::to_string(tracks[i]) + " (" + std::to_string(i + 1) + " of " +
              std::to_string(tracks.size()) + ")..."))
      return result;
    TAudioTrackPlace place;
    AudioTrackPlaceOf(toc, tracks[i], place);
    // A track that cannot be read is left out instead of ending the search; the others may still
    // confirm an offset.
    if (!search.read_track(tracks[i], kProbeFirstSector, pcm.data(), pcm.size())) continue;
    TOffsetProbe probe;
    // The index among the audio tracks, not the TOC's track number, is what finds the track's
    // entry in a pressing.
    probe.TrackIndex = place.Index;
    ProbeFromPcm(pcm, probe);
    probes.push_back(std::move(probe));
  }
  result.TracksSearched = static_cast<unsigned>(probes.size());
  // An offset needs two tracks to confirm it, so a single probe could never give a result.
  if (probes.size() < 2) {
    result.Outcome = TDiscOffsetOutcome::TooFewTracks;
    return result;
  }
  if (!step("Searching...")) return result;
  result.Found = FindReadOffset(probes, kDiscOffsetSearchRange, pressings);
  result.Outcome = result.Found.Found ? TDiscOffsetOutcome::Found : TDiscOffsetOutcome::NotFound;
  return result;
}

std::string DiscOffsetResultText(const TDiscOffsetResult& result) {
  const std::string range = std::to_string(kDiscOffsetSearchRange);
  const std::string searched = " (searched -" + range + " to +" + range + " samples on " +
                               std::to_string(result.TracksSearched) + " tracks)";
  switch (result.Outcome) {
    case TDiscOffsetOutcome::Found: {
      std::string tracks;
      for (unsigned index : result.Found.Tracks) tracks += (tracks.empty() ? "" : ", ") + std::to_string(index + 1);
      const int32_t offset = result.Found.Offset;
      // The number brings its own minus sign, so a plus is added above zero and 0 stays bare.
      return "read offset " + std::string(offset > 0 ? "+" : "") + std::to_string(offset) + ", confirmed by tracks " +
             tracks + searched;
    }
    case TDiscOffsetOutcome::NotFound: return "no read offset found that two tracks confirm" + searched;
    case TDiscOffsetOutcome::NoAudioDisc: return "no audio disc in the drive";
    case TDiscOffsetOutcome::NotInDatabase: return "AccurateRip does not know the disc: no offset to find";
    case TDiscOffsetOutcome::NoAnswer: return "the AccurateRip database gave no usable answer";
    case TDiscOffsetOutcome::TooFewTracks:
      return "fewer than two tracks of the disc could be read far enough (past 6 seconds)";
    case TDiscOffsetOutcome::Cancelled: return "cancelled";
  }
  return "";
}
