// The AccurateRip database stand-in (tests/accuraterip_server/accuraterip_server.py) for a
// Windows test under Wine, or a copy of the script elsewhere (the demo's): it serves the
// records it is given; see StandInServer for its lifetime.
//
//   AccurateRipTestServer server;
//   ASSERT_TRUE(server.Start());
//   server.Serve(ids, {pressing});   // the disc's record, in the database's layout
//   ... AccurateRipAddress = server.Address() ...
//   server.Control("next hang");     // fault mode for the next request
#pragma once

#include <string>
#include <vector>

#include "metadata/accuraterip/dbar_answer.h"
#include "win32/cddb_test_server.h"

class AccurateRipTestServer : public StandInServer {
 public:
  AccurateRipTestServer();
  // The script at this Linux path instead of the source tree's.
  explicit AccurateRipTestServer(std::string script);
  // "http://127.0.0.1:<port>", the address setting that reaches it.
  std::string Address() const;
  // Serves bytes as the record of the disc with ids; false when the server refused them.
  bool ServeBytes(const TAccurateRipIds& ids, const std::vector<uint8_t>& bytes);
  bool Serve(const TAccurateRipIds& ids, const std::vector<TAccurateRipPressing>& pressings) {
    return ServeBytes(ids, DbarAnswerBytes(ids, pressings));
  }
  // Serves the list of drives' offsets.
  bool ServeDriveOffsets(const std::vector<uint8_t>& bytes);
};
