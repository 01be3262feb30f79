#include "config/cddb_page_rules.h"

CDDBPageEnabling CDDBPageEnablingFor(const CDDBPageChecks& checks) {
  const bool internet = checks.use_cddb;
  const bool http = internet && checks.http;
  CDDBPageEnabling enabling;
  enabling.use_proxy = http;
  enabling.cddb_address = internet;
  enabling.proxy_address = http && checks.use_proxy;
  enabling.protocol = internet;
  enabling.title_format = internet || checks.use_local || checks.use_cd_text;
  return enabling;
}
