// MusicBrainz as a network source: one disc-id lookup, its names exactly as
// the service gives them (UTF-8). Every failure is silent; a disc the service
// does not know passes to the next source.
#include "metadata/win32/lookup_job.h"
#include "metadata/musicbrainz/win32/musicbrainz_lookup.h"

TSourceOutcome MusicBrainzSource(TLookupJob& job) {
  if (job.Disc.MusicBrainzId.empty()) return TSourceOutcome::Unreached;
  TMusicBrainzQuery query;
  query.Address = job.MusicBrainzAddress;
  query.UseProxy = job.UseProxy;
  query.ProxyAddress = job.ProxyAddress;
  query.DiscId = job.Disc.MusicBrainzId;
  query.FirstTrack = job.Disc.FirstTrack;
  query.TrackCount = job.Disc.AudioTrackCount;
  query.Version = job.ClientVersion;
  TDiscNames names;
  TMusicBrainzOutcome outcome = LookupMusicBrainz(query, [&job] { return IsCancelled(job); }, names);
  if (outcome == TMusicBrainzOutcome::NotFound) return TSourceOutcome::NoRecord;
  if (outcome != TMusicBrainzOutcome::Named) return TSourceOutcome::Unreached;
  job.Names = std::move(names);
  job.Names.Valid = true;
  job.Found = true;
  return TSourceOutcome::Found;
}
