// Finding a drive's read offset from the disc in it, the steps in order: the
// disc's record asked of the database, the samples around each audio track's
// sector 450 read without correction, the offsets searched (offset_search.h).
// The reading and the asking are the caller's, so that the plug-in's dialog
// and the host tool run the same steps; cancelled is asked between steps and
// progress hears of each. Portable; one search per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "device/toc.h"
#include "metadata/accuraterip/accuraterip_ids.h"
#include "metadata/accuraterip/dbar_answer.h"
#include "metadata/accuraterip/offset_search.h"

// Every offset a drive may have is searched.
constexpr int32_t kDiscOffsetSearchRange = kMaxReadOffset;

struct TDiscOffsetSearch {
  // The disc's record, as LookupAccurateRip gives it.
  std::function<TAccurateRipOutcome(const TAccurateRipIds& ids, std::vector<TAccurateRipPressing>& pressings)>
      look_up;
  // bytes of the track's samples from its sector first_sector on, read with
  // no correction for the drive's offset; false when they cannot be read.
  std::function<bool(unsigned track, uint32_t first_sector, uint8_t* pcm, size_t bytes)> read_track;
  std::function<bool()> cancelled;
  // Before each step: "Asking AccurateRip for the disc...", "Reading track 3 (2 of 12)...".
  std::function<void(const std::string& step)> progress;
};

enum class TDiscOffsetOutcome {
  Found,          // found.Offset, confirmed by found.Tracks
  NotFound,       // no offset that two tracks confirm
  NoAudioDisc,    // the TOC holds no audio track
  NotInDatabase,  // AccurateRip does not know the disc
  NoAnswer,       // the database could not be reached or answered wrong
  TooFewTracks,   // fewer than two tracks long enough to read (or readable)
  Cancelled,
};

struct TDiscOffsetResult {
  TDiscOffsetOutcome Outcome = TDiscOffsetOutcome::Cancelled;
  TOffsetFound Found;
  unsigned TracksSearched = 0;
};

TDiscOffsetResult SearchDiscOffset(const TDiscTOC& toc, const TDiscOffsetSearch& search);

// What a user reads of the result, one line without a full stop:
// "read offset +667, confirmed by tracks 1, 2, 3 (searched -5000 to +5000
// samples on 3 tracks)", "AccurateRip does not know the disc: no offset to
// find", ...
std::string DiscOffsetResultText(const TDiscOffsetResult& result);
