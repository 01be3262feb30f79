// MusicBrainz as a network source: one disc-id lookup that carries the TOC,
// so that a disc whose id the service does not know is searched by its track
// lengths. The best release names the disc, and every release that could is
// kept for the user to choose from, names exactly as the service gives them
// (UTF-8). Every failure is silent; a disc the service does not know passes
// to the next source.
#include <utility>

#include "metadata/win32/lookup_job.h"
#include "metadata/musicbrainz/win32/musicbrainz_lookup.h"

TSourceOutcome MusicBrainzSource(TLookupJob& job) {
  if (job.Disc.MusicBrainzId.empty()) return TSourceOutcome::Unreached;
  TMusicBrainzQuery query;
  query.Address = job.MusicBrainzAddress;
  query.UseProxy = job.UseProxy;
  query.ProxyAddress = job.ProxyAddress;
  query.DiscId = job.Disc.MusicBrainzId;
  query.Toc = job.Disc.MusicBrainzToc;
  query.FirstTrack = job.Disc.FirstTrack;
  query.TrackCount = job.Disc.AudioTrackCount;
  query.Version = job.ClientVersion;
  query.ContactEmail = job.ContactEmail;
  TReleaseCandidates candidates;
  TMusicBrainzOutcome outcome = LookupMusicBrainz(query, [&job] { return IsCancelled(job); }, candidates);
  if (outcome == TMusicBrainzOutcome::NotFound) return TSourceOutcome::NoRecord;
  if (outcome != TMusicBrainzOutcome::Named) return TSourceOutcome::Unreached;
  job.Names = candidates.front().Names;
  job.Names.Valid = true;
  job.CoverRelease = candidates.front().ReleaseId;
  job.Candidates = std::move(candidates);
  job.Found = true;
  return TSourceOutcome::Found;
}
