#include "win32/musicbrainz_test_server.h"

#include "shared_data.h"

MusicBrainzTestServer::MusicBrainzTestServer()
    : StandInServer(StandInScript("musicbrainz_server/musicbrainz_server.py"),
                    SharedDataDir().empty() || SharedDataDir()[0] != '/'
                        ? ""
                        : "--responses " + SharedDataDir() + "/musicbrainz/responses",
                    "control") {}

std::string MusicBrainzTestServer::Address() const { return "http://127.0.0.1:" + std::to_string(Port("http")); }
