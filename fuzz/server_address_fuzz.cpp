// Server and proxy addresses are text from the settings file and the dialog:
// any address splits into a host before its first ":" and a port or a clear
// failure, and the HTTP request built for it keeps one request line, whatever
// the address holds, so nothing in it reaches a proxy as a header of its own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "metadata/cddb/cddb_client_texts.h"
#include "metadata/cddb/cddb_framing.h"
#include "metadata/cddb/disc_id.h"

namespace {

std::string_view TakeField(std::string_view& rest) {
  size_t end = rest.find('\0');
  std::string_view field = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return field;
}

void CheckSplit(std::string_view address, uint16_t default_port) {
  std::string host = "untouched";
  uint16_t port = 1;
  const bool split = SplitServerAddress(address, default_port, host, port);
  const size_t colon = address.find(':');
  if (colon == std::string_view::npos) {
    FUZZ_REQUIRE(split && host == address && port == default_port);
  } else if (split) {
    FUZZ_REQUIRE(host == address.substr(0, colon) && port != 0);
  } else {
    FUZZ_REQUIRE(host == "untouched" && port == 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool read_command = data[0] & 1;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view address = TakeField(rest);
  TQueryMatch match;
  match.Category = std::string(TakeField(rest));
  match.DiscId = std::string(TakeField(rest));
  const std::string_view user = TakeField(rest);
  const std::string_view host_name = TakeField(rest);

  CheckSplit(address, static_cast<uint16_t>(data[0] * 257));

  TDiscDescription disc;
  const std::string command = read_command ? HttpReadCommand(match) : HttpQueryCommand(disc, 0);
  const std::string hello = HttpHelloValue(HelloUserName(user), HelloHostName(host_name),
                                           "Vantrel_plugin", "3.00");
  const int level = (data[0] & 2) ? kHttpFallbackLevel : kHttpLevel6;
  const std::string request = HttpRequestText(address, command, hello, level);
  // One request line, then the empty line that ends the request.
  FUZZ_REQUIRE(request.size() >= 4 && request.compare(request.size() - 4, 4, "\r\n\r\n") == 0);
  const std::string line = request.substr(0, request.size() - 4);
  FUZZ_REQUIRE(line.find_first_of("\r\n") == std::string::npos);
  // Method, URL and version: exactly two blanks.
  FUZZ_REQUIRE(std::count(line.begin(), line.end(), ' ') == 2);
  FUZZ_REQUIRE(line.compare(0, 11, "GET http://") == 0);
  FUZZ_REQUIRE(line.compare(line.size() - 9, 9, " HTTP/1.0") == 0);
  FUZZ_REQUIRE(line.find("/~cddb/cddb.cgi?cmd=" + command + "&hello=" + hello + "&proto=" +
                         std::to_string(level) + " ") != std::string::npos);
  return 0;
}
