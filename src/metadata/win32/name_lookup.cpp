/*
 * Asks a disc's name sources one after the other on a network thread, passes the first names found
 * to the store, then fetches the cover. StartNameLookup hands the settings to that thread, where
 * AskSources runs the loop. Its final result and a source's early one both go through Deliver,
 * under the same ticket.
 */
#include "metadata/win32/name_lookup.h"

#include <windows.h>

#include <memory>
#include <utility>

#include "metadata/cdplayer_ini/win32/local_db.h"
#include "metadata/lookup_limits.h"
#include "metadata/win32/lookup_runner.h"

namespace {

// Hands what a source found (nothing: the server was reached but named
// nothing) to the store; once per lookup, and only while it is current.
void Deliver(const TLookupTicket& ticket, const TNameLookup& lookup, const TNamesFound* found) {
  // Stays empty when nothing was found; the delivery still goes ahead, so the host can hear of the
  // end.
  TLookupResult result;
  if (found) {
    result = [found](TDiscRecord& record) {
      record.Names = found->Names;
      record.Names.Valid = true;
      record.Candidates = found->Candidates;
      // The names are the first candidate's, hence index 0.
      record.ChosenCandidate = 0;
    };
  }
  ticket.Deliver(result, [&lookup, found](bool keep_local_records) {
    if (found && keep_local_records) {
      TDiscNames stored = found->Names;
      stored.Valid = true;
      WriteLocalRecord(lookup.Query.Disc, stored);
    }
    if (lookup.OnLookupDone) lookup.OnLookupDone(lookup.Sender);
  });
}

void AskSources(const TLookupTicket& ticket, TNameLookup& lookup) {
  lookup.Query.Cancelled = [&ticket] { return ticket.IsCancelled(); };
  DWORD source_started = GetTickCount();
  // Holds source_started by reference, so the reset before each source gives that source its full
  // time.
  lookup.Query.TimeLeft = [&source_started] { return SourceTimeLeft(source_started, GetTickCount()); };
  lookup.Query.DeliverNow = [&ticket, &lookup](const TNamesFound& found) { Deliver(ticket, lookup, &found); };
  bool reached_server = false;
  bool named = false;
  TNamesFound found;
  for (TNameSource source : lookup.Sources) {
    // Ends once cancelled, or once a source has delivered early.
    if (ticket.Store->StateOf(ticket) != TLookupState::Running) return;
    // Drops whatever a source without a result left behind.
    found = TNamesFound();
    source_started = GetTickCount();
    TSourceOutcome outcome = source(lookup.Query, found);
    // One reached server is enough: NoRecord then Unreached still notifies the host, with no
    // names.
    if (outcome != TSourceOutcome::Unreached) reached_server = true;
    if (outcome == TSourceOutcome::Found) {
      named = true;
      break;
    }
  }
  // A lookup that reached no server ends without telling the host.
  if (!reached_server) return;
  Deliver(ticket, lookup, named ? &found : nullptr);
  // After the names, which must not wait for it.
  if (named && lookup.UseCoverArt && !found.Candidates.empty() && !ticket.IsCancelled()) {
    // The cover has its own ticket, which RunLookup does not finish; that happens below.
    TLookupTicket cover = ticket.Store->BeginLookup(TLookupKind::Cover, lookup.Query.Disc);
    FetchDiscCover(cover, lookup.Query, found.Candidates.front().ReleaseId, lookup.OnCoverArrived);
    ticket.Store->Finish(cover);
  }
}

}  // namespace

std::vector<TNameSource> NetworkNameSources(bool use_musicbrainz, bool use_cddb, bool asked_by_user) {
  std::vector<TNameSource> sources;
  // With both off and no user asking, the list is empty and the lookup ends silently.
  if (use_musicbrainz || (asked_by_user && !use_cddb)) sources.push_back(MusicBrainzSource);
  if (use_cddb) sources.push_back(CDDBServerSource);
  return sources;
}

bool StartNameLookup(const TLookupTicket& ticket, TNameLookup lookup) {
  // Shared because AskSources changes the lookup, which a by-value capture would make const.
  auto shared = std::make_shared<TNameLookup>(std::move(lookup));
  return RunLookup(ticket, [shared](const TLookupTicket& running) { AskSources(running, *shared); });
}

void ShowLookupError(const TNameQuery& query, const char* text) {
  // Calling an empty std::function throws, so it is tested first.
  if (query.Cancelled && query.Cancelled()) return;
  MessageBoxA(nullptr, text, "CDDB - Error", MB_OK | MB_ICONERROR);
}
