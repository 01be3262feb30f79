/*
 * Checks finished rips against the AccurateRip database and prints the result. The settings give
 * the address and proxy, the disc's table of contents gives the ids to look up, and one lookup
 * fills the pressings that every ripped track is then judged against. A failed lookup does not
 * stop the report: the checksums are still printed, with a note in place of the verdict.
 */
#include "rip_verification.h"

#include <windows.h>

#include <cstdio>

#include "common/common.h"
#include "common/version.h"
#include "config/settings_values.h"
#include "metadata/accuraterip/accuraterip_ids.h"
#include "metadata/accuraterip/win32/accuraterip_lookup.h"
#include "run_setting.h"
#include "tool_output.h"
#include "win32/plugin_session.h"

TAccurateRipService ToolAccurateRipService() {
  TAccurateRipService service;
  service.Address = ToolSetting("AccurateRipAddress", kDefaultAccurateRipAddress);
  service.UseProxy = ToolSetting("UseProxy", "0") == "1";
  service.ProxyAddress = ToolSetting("ProxyAddress", "");
  service.Version = VANTREL_VERSION;
  return service;
}

bool ReportVerification(const TDiscTOC& toc, const std::vector<RippedTrack>& tracks, int read_offset) {
  TAccurateRipQuery query;
  // The query extends the service, so this assigns only the inherited part and leaves Ids for the
  // next step to fill.
  static_cast<TAccurateRipService&>(query) = ToolAccurateRipService();
  std::vector<TAccurateRipPressing> pressings;
  TAccurateRipOutcome outcome = TAccurateRipOutcome::Failed;
  // The outcome starts as Failed, so a disc that yields no ids is reported like a lookup that
  // failed.
  if (AccurateRipIdsOf(toc, query.Ids)) {
    Say("AccurateRip: " + AccurateRipRecordPath(query.Ids) + " at " + query.Address + ", read offset " +
        SignedOffset(read_offset) + "\n");
    outcome = LookupAccurateRip(query, [] { return false; }, pressings);
  }
  if (outcome == TAccurateRipOutcome::Failed) Complain("the AccurateRip database gave no usable answer");
  // An empty list starts at false, so having ripped nothing never counts as accurate.
  bool all_accurate = !tracks.empty();
  for (const RippedTrack& ripped : tracks) {
    TAudioTrackPlace place;
    TAccurateRipVerdict verdict;
    if (AudioTrackPlaceOf(toc, static_cast<unsigned>(ripped.track), place))
      verdict = JudgeTrack(pressings, place.Index, ripped.sums);
    // One track that is not accurate settles the result, but the loop goes on so that each track
    // gets its line.
    all_accurate = all_accurate && verdict.Kind == TAccurateRipVerdictKind::Accurate;
    char line[128];
    std::snprintf(line, sizeof line, "track %02d  v1 %s  v2 %s  ", ripped.track, Hex8(ripped.sums.V1).c_str(),
                  Hex8(ripped.sums.V2).c_str());
    Say(line + (outcome == TAccurateRipOutcome::Failed ? std::string("not checked: no answer from the database") : VerdictText(verdict)) + "\n");
  }
  return all_accurate;
}
