// The MusicBrainz stand-in (tests/musicbrainz_server/musicbrainz_server.py) for a Windows
// test under Wine, serving the shared ws/2 answers (none, so every disc unknown, when the
// shared data is absent); see StandInServer for its lifetime.
//
//   MusicBrainzTestServer server;
//   ASSERT_TRUE(server.Start());
//   ... MusicBrainzAddress = "http://127.0.0.1:" + std::to_string(server.Port("http")) ...
//   server.Control("next hang");   // fault mode for the next request
//   server.Control("stats");       // "ok requests=N too-soon=N bad-agent=N"
#pragma once

#include <string>

#include "win32/cddb_test_server.h"

class MusicBrainzTestServer : public StandInServer {
 public:
  MusicBrainzTestServer();
  // "http://127.0.0.1:<port>", the address setting that reaches it.
  std::string Address() const;
};
