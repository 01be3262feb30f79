/*
 * Turns lists of track lengths or frame offsets into disc layouts, answers track lookups on them
 * and encodes them as a TOC. The builders only fill in a DiscModel and leave its layout unjudged;
 * DiscLayoutProblem is the separate check. Layouts keep LBAs throughout, and the 150-frame offset
 * comes in only where MSF addresses or frame counts do.
 */
#include "disc_model.h"

#include <cstring>

namespace {

// The last addressable frame of a disc, 99:59:74.
constexpr uint32_t kMaxFrames = 99 * 4500 + 59 * 75 + 74;

// ADR 1 goes in the high four bits and CONTROL in the low, so a data track's 0x04 gives 0x14.
// Address[0] stays zero in MSF form; an LBA is stored high byte first, 11400 becoming 00 00 2C 88.
void FillEntry(TTrackEntry& entry, uint8_t number, uint8_t control, uint32_t lba, bool msf) {
  std::memset(&entry, 0, sizeof entry);
  entry.AdrControl = static_cast<uint8_t>(0x10 | (control & 0x0F));
  entry.TrackNumber = number;
  if (msf) {
    MsfOfLba(lba, entry.Address[1], entry.Address[2], entry.Address[3]);
  } else {
    for (unsigned i = 0; i < 4; ++i) entry.Address[i] = static_cast<uint8_t>(lba >> (24 - 8 * i));
  }
}

}  // namespace

unsigned DiscModel::TrackOfLba(uint32_t lba) const {
  if (lba >= leadout_lba) return 0;
  // Scanning from the back finds the last track starting at or before lba, which relies on
  // ascending starts.
  for (unsigned t = TrackCount(); t > 0; --t)
    if (lba >= tracks[t - 1].start_lba) return t;
  return 0;
}

// On a disc from MakeEnhancedDisc the last audio track's length takes in the session gap: 1000
// sectors of audio count as 12400.
uint32_t DiscModel::TrackLength(unsigned t) const {
  if (t == 0 || t > TrackCount()) return 0;
  uint32_t end = t < TrackCount() ? tracks[t].start_lba : leadout_lba;
  uint32_t start = tracks[t - 1].start_lba;
  // Starts out of order give 0 instead of a wrapped unsigned difference.
  return end > start ? end - start : 0;
}

// LBA 11400 is 11550 frames, hence 2:34:00.
void MsfOfLba(uint32_t lba, uint8_t& minute, uint8_t& second, uint8_t& frame) {
  uint32_t frames = FramesOfLba(lba);
  if (frames / 4500 > 255) frames = 255 * 4500 + 59 * 75 + 74;
  minute = static_cast<uint8_t>(frames / 4500);
  second = static_cast<uint8_t>(frames / 75 % 60);
  frame = static_cast<uint8_t>(frames % 75);
}

uint32_t BuildTocResponse(const DiscModel& disc, bool msf, uint8_t start_track, TDiscTOC& toc) {
  // Positions on the disc (1-based) rather than numbers, up to 99 of them.
  unsigned base = disc.first_track == 0 ? 1 : disc.first_track;
  unsigned count = disc.TrackCount() < kMaxTracks ? disc.TrackCount() : kMaxTracks;
  // Keeps the highest number listed at 99: with 99 tracks numbered from 2, only 98 are listed.
  if (base + count - 1 > kMaxTracks) count = base > kMaxTracks ? 0 : kMaxTracks + 1 - base;
  unsigned first = start_track <= base ? 1 : start_track - base + 1;
  if (start_track == kLeadOutTrackNumber) {
    // One past the last position, so the loop below adds no track and only the lead-out follows.
    first = count + 1;
  } else if (first > count) {
    // toc is left untouched here; an empty disc ends here too unless the lead-out was asked for.
    return 0;
  }
  std::memset(&toc, 0, sizeof toc);
  toc.FirstTrack = static_cast<uint8_t>(count ? base : 1);
  toc.LastTrack = static_cast<uint8_t>(count ? base + count - 1 : 0);
  unsigned entries = 0;
  for (unsigned t = first; t <= count; ++t) {
    const DiscTrack& track = disc.tracks[t - 1];
    FillEntry(toc.TrackData[entries++], static_cast<uint8_t>(base + t - 1), track.control, track.start_lba, msf);
  }
  uint8_t leadout_control = count > 0 ? disc.tracks[count - 1].control : 0;
  FillEntry(toc.TrackData[entries++], kLeadOutTrackNumber, leadout_control, disc.leadout_lba, msf);
  uint32_t bytes = 4 + 8 * entries;
  // The length field does not count its own two bytes: three entries make 28 bytes and store 26.
  toc.Length[0] = static_cast<uint8_t>((bytes - 2) >> 8);
  toc.Length[1] = static_cast<uint8_t>(bytes - 2);
  return bytes;
}

std::string DiscLayoutProblem(const DiscModel& disc) {
  // Must come first, as back() below needs a track.
  if (disc.tracks.empty()) return "no tracks";
  if (disc.TrackCount() > kMaxTracks) return "more than 99 tracks";
  if (disc.first_track < 1) return "no track 0 on a disc";
  if (disc.first_track + disc.TrackCount() - 1 > kMaxTracks) return "a track number past 99";
  for (unsigned t = 1; t < disc.TrackCount(); ++t)
    if (disc.tracks[t].start_lba <= disc.tracks[t - 1].start_lba)
      return "track " + std::to_string(t + 1) + " does not start after track " + std::to_string(t);
  if (disc.leadout_lba <= disc.tracks.back().start_lba) return "lead-out not after the last track";
  if (FramesOfLba(disc.leadout_lba) > kMaxFrames) return "lead-out past 99:59:74";
  return "";
}

DiscModel MakeAudioDisc(const std::vector<uint32_t>& track_sectors, uint32_t serial) {
  DiscModel disc;
  disc.volume_serial = serial;
  uint32_t lba = 0;
  for (uint32_t sectors : track_sectors) {
    // Lengths 300 and 200 give starts 0 and 300 and lead-out 500; a zero length gives two tracks
    // the same start.
    disc.tracks.push_back(DiscTrack{lba, 0});
    lba += sectors;
  }
  disc.leadout_lba = lba;
  return disc;
}

DiscModel MakeEnhancedDisc(const std::vector<uint32_t>& audio_sectors, uint32_t data_sectors, uint32_t serial) {
  DiscModel disc = MakeAudioDisc(audio_sectors, serial);
  uint32_t data_start = disc.leadout_lba + kSessionGapSectors;
  disc.tracks.push_back(DiscTrack{data_start, kControlDataTrack});
  disc.leadout_lba = data_start + data_sectors;
  return disc;
}

std::optional<DiscModel> MakeDiscFromOffsets(const std::vector<uint32_t>& frame_offsets, uint32_t leadout_frames,
                                             uint32_t serial) {
  if (frame_offsets.empty() || frame_offsets.size() > kMaxTracks) return std::nullopt;
  DiscModel disc;
  disc.volume_serial = serial;
  uint32_t previous = 0;
  for (uint32_t offset : frame_offsets) {
    // The first offset is held only to the 150 minimum, which keeps the subtraction below from
    // wrapping.
    if (offset < kPregapFrames || (!disc.tracks.empty() && offset <= previous)) return std::nullopt;
    disc.tracks.push_back(DiscTrack{offset - kPregapFrames, 0});
    previous = offset;
  }
  if (leadout_frames <= previous) return std::nullopt;
  disc.leadout_lba = leadout_frames - kPregapFrames;
  return disc;
}

DiscModel Make99TrackDisc(uint32_t sectors_per_track, uint32_t serial) {
  return MakeAudioDisc(std::vector<uint32_t>(kMaxTracks, sectors_per_track), serial);
}
