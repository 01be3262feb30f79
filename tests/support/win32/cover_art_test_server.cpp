#include "win32/cover_art_test_server.h"

#include <fstream>
#include <sstream>

CoverArtTestServer::CoverArtTestServer()
    : StandInServer(StandInScript("cover_art_server/cover_art_server.py"), "", "control") {}

std::string CoverArtTestServer::Address() const { return "http://127.0.0.1:" + std::to_string(Port("archive")); }

std::string CoverArtTestServer::Image() {
  // The build names the source tree as a Linux path; Wine shows the Linux root as Z:.
  std::ifstream file(std::string("Z:") + VANTREL_SOURCE_DIR + "/tests/cover_art_server/front-500.jpg",
                     std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}
