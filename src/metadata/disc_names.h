// The names found for a disc (its description from the TOC is the disc
// part's). Kept apart from the disc metadata object so that a lookup can
// build a result on its own and hand it over whole.
//
// Every text is UTF-8, exactly as the source gave it (without control
// characters); conversion to the ANSI code page happens only where an ANSI
// interface takes a name. Index n of a per-track array is track n.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "disc/disc_description.h"

struct TDiscNames {
  std::string Artist;  // the disc's
  std::string Album;
  std::string TrackTitles[kMaxDiscEntries + 1];
  // Artist of track n when it is not the disc's (a compilation); empty otherwise.
  std::string TrackArtists[kMaxDiscEntries + 1];

  // Facts cdplayer.ini has no key for; empty (0) when no source gave them.
  std::string Year;
  std::string Genre;
  std::string Catalogue;  // UPC/EAN or barcode
  unsigned DiscNumber = 0;  // this disc's place in its release
  unsigned DiscCount = 0;   // the release's discs
  // Composer of track n; at index 0 the disc's.
  std::string TrackComposers[kMaxDiscEntries + 1];
  std::string TrackIsrcs[kMaxDiscEntries + 1];

  bool Valid = false;
};

// Names the user typed for one track; an unset one was left as shown, so the
// name known for the disc stays (it may have arrived after it was shown).
struct TUserNames {
  std::optional<std::string> Title;        // the track's
  std::optional<std::string> TrackArtist;  // the track's own; the disc's artist clears it
  std::optional<std::string> Artist;       // the disc's
  std::optional<std::string> Album;
  std::optional<std::string> Year;
  std::optional<std::string> Genre;
  std::optional<std::string> Composer;  // the track's
  std::optional<std::string> Disc;      // "n/N", "n" or empty

  bool Any() const { return Title || TrackArtist || Artist || Album || Year || Genre || Composer || Disc; }
};

// Puts typed into names for track (1..100, else only the disc's names
// change). Typed text loses its control characters, as every source's; a
// track artist that is the disc's clears the track's own. Sets Valid.
void ApplyUserNames(const TUserNames& typed, unsigned track, TDiscNames& names);
// "n/N" or "n" as the disc's number and count; 0 for what is not given.
void ParseDiscPosition(std::string_view text, unsigned& number, unsigned& count);
// The same the other way; empty without a number.
std::string DiscPositionText(unsigned number, unsigned count);
