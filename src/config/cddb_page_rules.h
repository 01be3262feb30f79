// Which controls of the CDDB settings page the user can reach, from the page's
// own check boxes and radio buttons. Disabling a control never changes its
// contents: the configuration dialog's OK reads every control.
#pragma once

struct CDDBPageChecks {
  bool use_cddb = false;    // "Use Internet CDDB"
  bool use_local = false;   // "Use local CDDB (cdplayer.ini)"
  bool use_proxy = false;   // "Use proxy"
  bool http = false;        // "HTTP" chosen
  bool use_cd_text = false; // "Use CD-Text": always within reach, it needs nothing else
  bool use_musicbrainz = false;  // "Use MusicBrainz"
  bool use_accuraterip = false;  // "Use AccurateRip": its requests take the proxy too
};

struct CDDBPageEnabling {
  bool use_proxy = false;      // only HTTP, MusicBrainz and AccurateRip go through a proxy
  bool cddb_address = false;
  bool proxy_address = false;
  bool protocol = false;       // both radio buttons
  bool title_format = false;   // titles need names from some source
  bool musicbrainz_address = false;
};

CDDBPageEnabling CDDBPageEnablingFor(const CDDBPageChecks& checks);
