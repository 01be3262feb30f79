/*
 * Derives what can be reached from the check boxes alone, through a few shared conditions.
 */
#include "config/cddb_page_rules.h"

CDDBPageEnabling CDDBPageEnablingFor(const CDDBPageChecks& checks) {
  const bool internet = checks.use_cddb;
  const bool http = internet && checks.http;
  const bool proxied = http || checks.use_musicbrainz || checks.use_accuraterip;
  CDDBPageEnabling enabling;
  enabling.use_proxy = proxied;
  enabling.cddb_address = internet;
  // A ticked proxy box does not count while nothing that uses a proxy is on.
  enabling.proxy_address = proxied && checks.use_proxy;
  enabling.protocol = internet;
  enabling.title_format = internet || checks.use_local || checks.use_cd_text || checks.use_musicbrainz;
  enabling.musicbrainz_address = checks.use_musicbrainz;
  return enabling;
}
