#include "win32/accuraterip_test_server.h"

#include <cstdio>
#include <utility>

AccurateRipTestServer::AccurateRipTestServer()
    : AccurateRipTestServer(StandInScript("accuraterip_server/accuraterip_server.py")) {}

AccurateRipTestServer::AccurateRipTestServer(std::string script) : StandInServer(std::move(script), "", "control") {}

std::string AccurateRipTestServer::Address() const { return "http://127.0.0.1:" + std::to_string(Port("http")); }

namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string hex;
  for (uint8_t byte : bytes) {
    // Two digits and the closing NUL; the zero padding keeps bytes apart, as 0x0a gives "0a" and
    // not "a".
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

}  // namespace

bool AccurateRipTestServer::ServeBytes(const TAccurateRipIds& ids, const std::vector<uint8_t>& bytes) {
  return Control("record " + AccurateRipRecordPath(ids) + " " + Hex(bytes)) == "ok";
}

bool AccurateRipTestServer::ServeDriveOffsets(const std::vector<uint8_t>& bytes) {
  return Control("record DriveOffsets.bin " + Hex(bytes)) == "ok";
}
