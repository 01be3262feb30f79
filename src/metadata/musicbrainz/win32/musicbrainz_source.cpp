// MusicBrainz as a network source: one disc-id lookup, its names in the
// system's ANSI code page, cut to what a cdplayer.ini value holds. Every
// failure is silent; a disc the service does not know passes to the next source.
#include "common/win32/ansi_text.h"
#include "metadata/win32/lookup_job.h"
#include "metadata/musicbrainz/win32/musicbrainz_lookup.h"

namespace {

constexpr size_t kMaxStoredName = 254;  // what a cdplayer.ini value gives back

std::string Ansi(const std::string& utf8) { return ToAnsiText(utf8, TSourceCharset::Utf8, kMaxStoredName); }

}  // namespace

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
  job.Names.Artist = Ansi(names.Artist);
  job.Names.Album = Ansi(names.Album);
  for (unsigned i = 1; i <= kMaxDiscEntries; ++i) job.Names.TrackTitles[i] = Ansi(names.TrackTitles[i]);
  job.Names.Valid = true;
  job.Found = true;
  return TSourceOutcome::Found;
}
