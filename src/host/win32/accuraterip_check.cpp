/*
 * Asks AccurateRip about a ripped track on a network thread and records the answer for that rip.
 * CheckRipWithAccurateRip gathers all that the request needs into a job, marks the rip as asked
 * and starts the thread, where Check does the lookup. StopAccurateRipChecks ends the jobs under
 * way by raising the generation that each job compares with its own.
 */
#include "host/win32/accuraterip_check.h"

#include <windows.h>

#include <memory>

#include "common/lock.h"
#include "common/version.h"
#include "config/win32/settings_holder.h"
#include "metadata/accuraterip/accuraterip_ids.h"
#include "metadata/accuraterip/win32/accuraterip_lookup.h"
#include "metadata/win32/network_thread.h"

namespace {

struct TCheckJob {
  TAccurateRipQuery Query;
  TRipDisc Disc;
  LONG Generation = 0;
};

// Raised at Quit: a lookup of an earlier generation ends at its next wait.
volatile LONG g_generation = 0;
// Held for the whole of a request: one goes out at a time.
TLock g_one_request;

void Check(const TCheckJob& job) {
  TLockHold one(g_one_request);
  // Exchanging 0 for 0 changes nothing; it serves as an atomic read.
  auto cancelled = [&job] { return InterlockedCompareExchange(&g_generation, 0, 0) != job.Generation; };
  std::vector<TAccurateRipPressing> pressings;
  TAccurateRipOutcome outcome = TAccurateRipOutcome::Cancelled;
  try {
    // Asked again here because the job may have waited long for the lock.
    if (!cancelled()) outcome = LookupAccurateRip(job.Query, cancelled, pressings);
  } catch (...) {
    outcome = TAccurateRipOutcome::Failed;  // out of memory for the answer
  }
  TAccurateRipAnswer answer = outcome == TAccurateRipOutcome::Found           ? TAccurateRipAnswer::Found
                              : outcome == TAccurateRipOutcome::NotInDatabase ? TAccurateRipAnswer::NotInDatabase
                                                                              : TAccurateRipAnswer::NoAnswer;
  // A cancelled job records nothing, as its rip may have been forgotten by now.
  if (!cancelled()) RecordAccurateRipAnswer(job.Disc, answer, pressings);
}

}  // namespace

void CheckRipWithAccurateRip(const TDiscTOC& toc, unsigned track, const TRipDisc& disc,
                             const TAccurateRipSums& sums) {
  TAccurateRipIds ids;
  TAudioTrackPlace place;
  if (!AccurateRipIdsOf(toc, ids) || !AudioTrackPlaceOf(toc, track, place)) return;
  // Comes before the settings are read, so a rip is remembered even when AccurateRip is turned
  // off.
  if (!RememberRip(disc, ids, track, place, sums)) return;  // asked already
  TConfigurationValues values;
  TAspiDeviceTable devices;
  if (!CopySettings(values, devices) || !values.UseAccurateRip) return;
  auto job = std::make_shared<TCheckJob>();
  job->Query.Address = values.AccurateRipAddress;
  job->Query.UseProxy = values.UseProxy;
  job->Query.ProxyAddress = values.ProxyAddress;
  job->Query.Ids = ids;
  job->Query.Version = VANTREL_VERSION;
  job->Disc = disc;
  // Read before the thread starts: a stop in between then still cancels the job.
  job->Generation = InterlockedCompareExchange(&g_generation, 0, 0);
  // Marked before the start, since the thread could otherwise record its answer first. If no
  // thread starts, NoAnswer is recorded in its place.
  AccurateRipAsked(disc);
  if (!StartNetworkThread([job] { Check(*job); })) RecordAccurateRipAnswer(disc, TAccurateRipAnswer::NoAnswer, {});
}

void StopAccurateRipChecks() {
  // Raised before the rips are forgotten, so that running jobs see the cancellation first.
  InterlockedIncrement(&g_generation);
  ForgetRips();
}
