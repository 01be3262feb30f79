// The Cover Art Archive stand-in (tests/cover_art_server/cover_art_server.py) for a Windows
// test under Wine; see StandInServer for its lifetime.
//
//   CoverArtTestServer covers;
//   ASSERT_TRUE(covers.Start("--no-cover " + release));
//   ... CoverArtAddress = covers.Address() ...
//   covers.Control("next slow");   // fault mode for the next request; "release" ends it
//   covers.Control("stats");       // "ok requests=N images=N"
#pragma once

#include <string>

#include "win32/cddb_test_server.h"

class CoverArtTestServer : public StandInServer {
 public:
  CoverArtTestServer();
  // "http://127.0.0.1:<port>", the address setting that reaches its archive.
  std::string Address() const;
  // The image it serves, as the repository holds it.
  static std::string Image();
};
