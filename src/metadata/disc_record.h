// What is known about one disc: its description, the names found for it and
// the releases they were chosen from. A record is never changed in place once
// it is published: the store (disc_store.h) replaces it whole, so a reader
// keeps the one it took for as long as it likes. Portable.
//
// A lookup of a new kind (a cover image, another service's records) adds its
// field here and its kind to TLookupKind (disc_store.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "disc/disc_description.h"
#include "metadata/disc_names.h"
#include "metadata/release_candidates.h"

struct TDiscRecord {
  TDiscDescription Disc;  // no tracks when no disc is described
  uint32_t DiscID = 0;    // the CDDB disc id; 0 until the disc is looked up
  TDiscNames Names;       // shown only when Names.Valid
  // The releases the last lookup found that could name the disc, best first
  // (empty when its names came from elsewhere), and which of them names it.
  TReleaseCandidates Candidates;
  size_t ChosenCandidate = 0;
  // Raised each time a cover is stored for the disc; the image itself is
  // kept in files (cover_art/win32/cover_store.h).
  unsigned CoverChanges = 0;
};
