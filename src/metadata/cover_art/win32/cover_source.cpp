// The disc's front cover, after its names, on the lookup thread. A release
// whose cover the folder holds needs no request, so a second disc of the
// same release, or the same disc again, costs nothing; a release the archive
// has no cover for is not asked about again for the disc; a cover the user
// chose for the disc is never replaced. Every failure is silent: the disc
// shows no cover.
#include "metadata/cdplayer_ini/win32/local_db.h"
#include "metadata/cover_art/win32/cover_fetch.h"
#include "metadata/cover_art/win32/cover_store.h"
#include "metadata/win32/name_lookup.h"

void FetchDiscCover(const TLookupTicket& ticket, const TNameQuery& query, const std::string& release,
                    TCoverArrivedHandler on_arrived) {
  // A disc without a volume serial has no section of its own to keep a cover for.
  if (query.Disc.DiscSerial == 0 || !IsReleaseId(release) || ticket.IsCancelled()) return;
  const std::string section = LocalDBSection(query.Disc.DiscSerial);
  const TCoverRecord record = ReadCoverRecord(section);
  if (record.ByUser) return;
  std::string cached = CachedReleaseCover(release);
  if (!cached.empty() && record.Release == release && record.File == cached) return;  // shown already
  if (cached.empty() && record.Release == release && record.File.empty()) return;    // the archive has none
  bool shown = false;
  const TLookupResult count_change = [](TDiscRecord& r) { ++r.CoverChanges; };
  if (!cached.empty()) {
    ticket.Deliver(count_change, [&](bool) { shown = UseReleaseCover(section, release, cached); });
  } else {
    TCoverQuery cover;
    cover.Address = query.Servers.CoverArtAddress;
    cover.UseProxy = query.Servers.UseProxy;
    cover.ProxyAddress = query.Servers.ProxyAddress;
    cover.ReleaseId = release;
    cover.Version = query.ClientVersion;
    std::string image;
    const TCoverOutcome outcome = FetchFrontCover(cover, [&ticket] { return ticket.IsCancelled(); }, image);
    if (outcome == TCoverOutcome::NoCover)
      ticket.Deliver([](TDiscRecord&) {}, [&](bool) { NoteMissingCover(section, release); });
    if (outcome != TCoverOutcome::Fetched) return;
    ticket.Deliver(count_change, [&](bool) { shown = KeepReleaseCover(section, release, image); });
  }
  // Outside the gate: the host is asked to come back, and may take a moment to answer.
  if (shown && on_arrived && !ticket.IsCancelled()) on_arrived(query.Disc);
}
