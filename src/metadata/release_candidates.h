// The releases that could name a disc, as a lookup found them: each with the
// names it gives and what tells it apart from the others (year, country, which
// of its media the disc is). The Info Box lists them for the user to choose
// from. Portable; any thread that owns its copy.
#pragma once

#include <string>
#include <vector>

#include "metadata/disc_names.h"

struct TReleaseCandidate {
  // The disc's names from this release: its title as Album, its artist, its
  // year, and the disc's place among its media as DiscNumber of DiscCount.
  TDiscNames Names;
  std::string Country;  // "JP", or empty when the source gives none
  std::string ReleaseId;  // the MusicBrainz release id, which finds its cover; empty from other sources
};

// Best first: the one a lookup names the disc from.
using TReleaseCandidates = std::vector<TReleaseCandidate>;

// One line for the list: "Album - Artist, 2001, JP, medium 1 of 2", leaving
// out what is not known.
std::string CandidateLabel(const TReleaseCandidate& candidate);
