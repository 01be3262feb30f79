// What a MusicBrainz disc-id request is made of: the service address from the
// settings, the request path, the User-Agent the service wants, and the
// spacing of requests (at most one a second). Portable; TRequestPacer is not
// locked, its user serialises the calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr uint32_t kMinRequestSpacingMs = 1000;

struct TServiceAddress {
  bool Secure = true;     // https
  std::string Host;
  uint16_t Port = 443;
  std::string BasePath;   // "" or "/prefix", never ending in "/"
};

// "[http://|https://]host[:port][/path]"; no scheme means https. False for
// an empty host, a bad port, other schemes, or blanks and control characters
// (they could split the request line).
bool SplitServiceAddress(std::string_view address, TServiceAddress& out);

// "/ws/2/discid/<id>?inc=artist-credits+recordings[&toc=<toc>]&fmt=json"
// below the base path, the TOC's blanks as "+". The id and the TOC are
// percent-encoded where they hold other than plain id characters.
std::string MusicBrainzRequestPath(const TServiceAddress& address, std::string_view disc_id,
                                   std::string_view toc = {});

// Where a redirect's Location leads: an absolute http or https URL, or a
// path on the same server. False for other forms, for a step from https
// down to http, and for blanks or control characters in it.
bool RedirectTarget(const TServiceAddress& from, std::string_view location, TServiceAddress& to,
                    std::string& path);

// "Vantrel/<version> ( <address> )", the service's way to reach whoever asks:
// the project's public address when it has one, else the user's e-mail
// address when it is one (printable ASCII, no blank or parenthesis, an "@"),
// else "Vantrel/<version>" alone.
std::string MusicBrainzUserAgent(std::string_view version, std::string_view project_address,
                                 std::string_view user_address);

// Spaces requests at least kMinRequestSpacingMs apart on a wrapping
// millisecond clock (GetTickCount).
class TRequestPacer {
 public:
  // Milliseconds to wait before a request may go out at now_ms.
  uint32_t WaitBefore(uint32_t now_ms) const;
  // A request went out at now_ms.
  void Sent(uint32_t now_ms);

 private:
  bool sent_ = false;
  uint32_t last_ms_ = 0;
};
