// The disc's front cover, after its names, on the lookup thread. A release
// whose cover the folder holds needs no request, so a second disc of the
// same release, or the same disc again, costs nothing; a cover the user
// chose for the disc is never replaced. Every failure is silent: the disc
// shows no cover.
#include "metadata/cdplayer_ini/win32/local_db.h"
#include "metadata/cover_art/win32/cover_fetch.h"
#include "metadata/cover_art/win32/cover_store.h"
#include "metadata/win32/lookup_job.h"

void FetchDiscCover(TLookupJob& job) {
  if (!job.UseCoverArt || !IsReleaseId(job.CoverRelease) || IsCancelled(job)) return;
  const std::string section = LocalDBSection(job.Disc.DiscSerial);
  const TCoverRecord record = ReadCoverRecord(section);
  if (record.ByUser) return;
  std::string cached = CachedReleaseCover(job.CoverRelease);
  if (!cached.empty() && record.Release == job.CoverRelease && record.File == cached) return;  // shown already
  bool shown = false;
  if (!cached.empty()) {
    job.Gate->WhileCurrent(job.Generation, [&] { shown = UseReleaseCover(section, job.CoverRelease, cached); });
  } else {
    TCoverQuery query;
    query.Address = job.CoverArtAddress;
    query.UseProxy = job.UseProxy;
    query.ProxyAddress = job.ProxyAddress;
    query.ReleaseId = job.CoverRelease;
    query.Version = job.ClientVersion;
    query.ContactEmail = job.ContactEmail;
    std::string image;
    if (FetchFrontCover(query, [&job] { return IsCancelled(job); }, image) != TCoverOutcome::Fetched) return;
    job.Gate->WhileCurrent(job.Generation, [&] { shown = KeepReleaseCover(section, job.CoverRelease, image); });
  }
  // Outside the gate's lock: the host is asked to come back, and may take a moment to answer.
  if (shown && job.OnCoverArrived && !IsCancelled(job)) job.OnCoverArrived(job.Disc);
}
