// MusicBrainz as a network source: one disc-id lookup that carries the TOC,
// so that a disc whose id the service does not know is searched by its track
// lengths. The best release names the disc, and every release that could is
// kept for the user to choose from, names exactly as the service gives them
// (UTF-8). Every failure is silent; a disc the service does not know passes
// to the next source.
#include <utility>

#include "metadata/musicbrainz/win32/musicbrainz_lookup.h"
#include "metadata/win32/name_sources.h"

TSourceOutcome MusicBrainzSource(const TNameQuery& query, TNamesFound& found) {
  if (query.Disc.MusicBrainzId.empty()) return TSourceOutcome::Unreached;
  TMusicBrainzQuery request;
  request.Address = query.Servers.MusicBrainzAddress;
  request.UseProxy = query.Servers.UseProxy;
  request.ProxyAddress = query.Servers.ProxyAddress;
  request.DiscId = query.Disc.MusicBrainzId;
  request.Toc = query.Disc.MusicBrainzToc;
  request.FirstTrack = query.Disc.FirstTrack;
  request.TrackCount = query.Disc.AudioTrackCount;
  request.Version = query.ClientVersion;
  request.ContactEmail = query.Servers.ContactEmail;
  TReleaseCandidates candidates;
  // A service out of time is left as a cancelled one is, and the next source asked.
  auto cancelled = [&query] {
    return (query.Cancelled && query.Cancelled()) || (query.TimeLeft && query.TimeLeft() == 0);
  };
  TMusicBrainzOutcome outcome = LookupMusicBrainz(request, cancelled, candidates);
  if (outcome == TMusicBrainzOutcome::NotFound) return TSourceOutcome::NoRecord;
  if (outcome != TMusicBrainzOutcome::Named) return TSourceOutcome::Unreached;
  found.Names = candidates.front().Names;
  found.Names.Valid = true;
  found.Candidates = std::move(candidates);
  return TSourceOutcome::Found;
}
