/*
 * Builds a release's one-line label, each known part bringing its own separator.
 */
#include "metadata/release_candidates.h"

std::string CandidateLabel(const TReleaseCandidate& candidate) {
  const TDiscNames& names = candidate.Names;
  std::string label = names.Album;
  if (!names.Artist.empty()) label += (label.empty() ? "" : " - ") + names.Artist;
  if (!names.Year.empty()) label += ", " + names.Year;
  if (!candidate.Country.empty()) label += ", " + candidate.Country;
  // Zero in either number counts as unknown, so "medium 1 of 0" never appears.
  if (names.DiscNumber != 0 && names.DiscCount != 0)
    label += ", medium " + std::to_string(names.DiscNumber) + " of " + std::to_string(names.DiscCount);
  return label;
}
