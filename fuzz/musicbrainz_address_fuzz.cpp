// The MusicBrainz address comes from the settings file and a redirect's
// Location from the network: whatever they hold, a request target is one
// token of visible characters, and a redirect never steps down from https.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "metadata/musicbrainz/musicbrainz_request.h"

namespace {

bool IsOneToken(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // Address, then (after the first NUL) a Location, then a disc id, which
  // also stands for a TOC.
  size_t first = input.find('\0');
  std::string_view address = input.substr(0, first);
  std::string_view rest = first == std::string_view::npos ? std::string_view() : input.substr(first + 1);
  size_t second = rest.find('\0');
  std::string_view location = rest.substr(0, second);
  std::string_view disc_id = second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);

  TServiceAddress service;
  if (!SplitServiceAddress(address, service)) return 0;
  FUZZ_REQUIRE(!service.Host.empty() && IsOneToken(service.Host) && service.Port != 0);
  FUZZ_REQUIRE(service.Host.find_first_of("/@?#") == std::string::npos);
  FUZZ_REQUIRE(service.BasePath.empty() || (service.BasePath[0] == '/' && service.BasePath.back() != '/'));
  const std::string path = MusicBrainzRequestPath(service, disc_id);
  FUZZ_REQUIRE(IsOneToken(path) && path[0] == '/');
  FUZZ_REQUIRE(path.find('?') == path.size() - std::string("?inc=artist-credits+recordings&fmt=json").size());
  const std::string with_toc = MusicBrainzRequestPath(service, disc_id, disc_id);
  FUZZ_REQUIRE(IsOneToken(with_toc) && with_toc.find('?') == path.find('?'));
  // Whatever the TOC holds, it adds no parameter of its own.
  const size_t query = with_toc.find('?');
  const size_t toc_at = with_toc.find("&toc=", query);
  FUZZ_REQUIRE(with_toc.find('&', toc_at == std::string::npos ? query : toc_at + 1) ==
               with_toc.size() - std::string("&fmt=json").size());

  TServiceAddress next;
  std::string target;
  if (RedirectTarget(service, location, next, target)) {
    FUZZ_REQUIRE(IsOneToken(target) && !target.empty() && target[0] == '/');
    FUZZ_REQUIRE(!next.Host.empty() && IsOneToken(next.Host));
    FUZZ_REQUIRE(next.Secure || !service.Secure);
  }
  return 0;
}
