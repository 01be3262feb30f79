// The disc in the virtual drive: its tracks, lead-out and volume serial, and
// where its audio comes from (the deterministic sector pattern, or a BIN image).
// Plain data: tests may build odd discs on purpose, so nothing here insists on
// a well-formed layout; DiscLayoutProblem says what a real disc could not have.
#pragma once

#include "device/toc.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BinImage;

// CONTROL bits of a track (the low four bits of a TOC entry's second byte).
constexpr uint8_t kControlCopyPermitted = 0x02;
constexpr uint8_t kControlFourChannel = 0x08;
// kControlPreEmphasis (0x01) and kControlDataTrack (0x04) come from device/toc.h.

// An enhanced CD's data session starts this many sectors after the audio
// session's end (lead-out 6750 + lead-in 4500 + pregap 150).
constexpr uint32_t kSessionGapSectors = 11400;

struct DiscTrack {
  uint32_t start_lba = 0;
  uint8_t control = 0;  // CONTROL bits; kControlDataTrack marks a data track

  bool IsData() const { return (control & kControlDataTrack) != 0; }
};

struct DiscModel {
  std::vector<DiscTrack> tracks;  // tracks[i] is track first_track + i
  // Number of the first track: 1 on most discs, 2 or later on a few pressings.
  unsigned first_track = 1;
  uint32_t leadout_lba = 0;
  uint32_t volume_serial = 0;  // 0 is a legal serial
  // Raw 2352-byte sectors, sector k of the file being LBA k; null means the
  // deterministic pattern of sector_pattern.h.
  std::shared_ptr<const BinImage> image;
  // The pattern computed ahead (sector k of the table is LBA k), so that a
  // benchmark's drive costs a copy per sector instead of the pattern's
  // arithmetic; sectors past its end come from the pattern. Unused with an image.
  std::shared_ptr<const std::vector<uint8_t>> pattern_table;
  // Without an image: whether the sectors before the first track hold audio
  // (a track hidden in its pregap) or, as on most discs, silence.
  bool pregap_audio = false;
  // When set, READ TOC and the TOC ioctl return exactly these bytes (trimmed
  // to the request) instead of a TOC built from the tracks: for TOCs no real
  // drive would give.
  std::optional<std::vector<uint8_t>> raw_toc;
  // CD-Text packs of 18 bytes as READ TOC format 5 returns them after its
  // 4-byte header; empty for a disc without CD-Text.
  std::vector<uint8_t> cd_text;

  unsigned TrackCount() const { return static_cast<unsigned>(tracks.size()); }
  // The track (1-based) whose sectors hold lba, or 0 when lba is before the
  // first track or at/after the lead-out.
  unsigned TrackOfLba(uint32_t lba) const;
  // Sector count of track t (1-based), up to the next track or the lead-out.
  uint32_t TrackLength(unsigned t) const;
};

// MSF frames of an LBA (LBA + 150) and back. Past 255 minutes, which no TOC
// byte can hold, the address stays at 255:59:74 rather than wrap.
inline uint32_t FramesOfLba(uint32_t lba) { return lba + kPregapFrames; }
void MsfOfLba(uint32_t lba, uint8_t& minute, uint8_t& second, uint8_t& frame);

// READ TOC format 0 response as a drive builds it: every track plus the
// lead-out (track 0xAA, the last track's CONTROL), ADR 1, MSF or LBA
// addresses, tracks numbered from first_track, starting at the first track
// numbered >= start_track (0xAA gives
// the lead-out alone). Returns the response length in bytes (4 + 8 per entry);
// bytes 0-1 hold that length minus 2. At most 99 tracks are listed. Returns 0
// when start_track is past the last track and is not 0xAA.
uint32_t BuildTocResponse(const DiscModel& disc, bool msf, uint8_t start_track, TDiscTOC& toc);

// Empty when the layout is one a pressed disc could have; otherwise why not
// (no tracks, more than 99 or a track number past 99, starts not ascending, lead-out not
// after the last start, lead-out past 99:59:74).
std::string DiscLayoutProblem(const DiscModel& disc);

// Ready-made discs. Serials default to distinct nonzero values.
// Audio tracks of the given lengths (sectors), the first at LBA 0.
DiscModel MakeAudioDisc(const std::vector<uint32_t>& track_sectors, uint32_t serial = 0x1A2B3C4D);
// Audio tracks, then one data track after the session gap (an enhanced CD).
DiscModel MakeEnhancedDisc(const std::vector<uint32_t>& audio_sectors, uint32_t data_sectors,
                           uint32_t serial = 0x2B3C4D5E);
// From track start offsets in frames (LBA + 150) and the lead-out in frames,
// as CDDB tables of contents give them. Empty when an offset is below 150, the
// offsets do not ascend, the lead-out is not after the last, or there are
// none or more than 99.
std::optional<DiscModel> MakeDiscFromOffsets(const std::vector<uint32_t>& frame_offsets,
                                             uint32_t leadout_frames, uint32_t serial = 0x3C4D5E6F);
// 99 audio tracks of sectors_per_track each.
DiscModel Make99TrackDisc(uint32_t sectors_per_track = 300, uint32_t serial = 0x4D5E6F70);
