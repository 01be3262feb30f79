/*
 * Turns an address text into host, port and base path, builds the disc-id path and the User-Agent
 * sent there, resolves redirects and computes the wait between requests. An absolute redirect goes
 * through the same parser as the configured address, so both obey one set of scheme, host and port
 * rules. Only the pacer keeps state: its wait stays 0 until Sent has been called, and then counts
 * from the latest call.
 */
#include "metadata/musicbrainz/musicbrainz_request.h"

#include "common/common.h"

namespace {

bool IsIdCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

bool IsPlainText(std::string_view text) {
  // Without the cast, bytes from 0x80 on would be negative where char is signed, and UTF-8 text
  // would be refused as control characters.
  for (char c : text)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  return true;
}

void AppendEncoded(std::string& path, std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    if (IsIdCharacter(c)) {
      path += c;
    } else {
      path += '%';
      // The cast keeps the index within 0..15: byte 0xC3 gives 12 and 3, hence "%C3".
      path += kHex[static_cast<unsigned char>(c) >> 4];
      path += kHex[static_cast<unsigned char>(c) & 15];
    }
  }
}

}  // namespace

bool SplitServiceAddress(std::string_view address, TServiceAddress& out) {
  out = TServiceAddress{};
  if (!IsPlainText(address)) return false;
  size_t scheme_end = address.find("://");
  if (scheme_end != std::string_view::npos) {
    std::string scheme = AsciiLowerCase(address.substr(0, scheme_end));
    if (scheme == "http") {
      out.Secure = false;
      out.Port = 80;
    } else if (scheme != "https") {
      return false;
    }
    address.remove_prefix(scheme_end + 3);
  }
  size_t path_start = address.find('/');
  std::string_view authority = address.substr(0, path_start);
  std::string_view path = path_start == std::string_view::npos ? std::string_view() : address.substr(path_start);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // The request path is appended to the base path, so a query or fragment here would swallow it.
  if (authority.find_first_of("@?#") != std::string_view::npos || path.find_first_of("?#") != std::string_view::npos)
    return false;
  size_t colon = authority.find(':');
  std::string_view host = authority.substr(0, colon);
  if (colon != std::string_view::npos) {
    int64_t port = 0;
    if (!ParseDecimalInRange(authority.substr(colon + 1), 1, 65535, port) || authority[colon + 1] == '+' ||
        authority[colon + 1] == '-')
      return false;
    out.Port = static_cast<uint16_t>(port);
  }
  if (host.empty()) return false;
  out.Host = std::string(host);
  out.BasePath = std::string(path);
  return true;
}

std::string MusicBrainzRequestPath(const TServiceAddress& address, std::string_view disc_id,
                                   std::string_view toc) {
  std::string path = address.BasePath + "/ws/2/discid/";
  AppendEncoded(path, disc_id);
  path += "?inc=artist-credits+recordings";
  if (!toc.empty()) {
    path += "&toc=";
    size_t at = 0;
    for (;;) {
      size_t blank = toc.find(' ', at);
      // Each number is encoded alone, as AppendEncoded would turn the joining "+" into "%2B". For
      // the last one, npos minus at exceeds what is left and substr stops at the end.
      AppendEncoded(path, toc.substr(at, blank - at));
      if (blank == std::string_view::npos) break;
      path += '+';
      at = blank + 1;
    }
  }
  return path + "&fmt=json";
}

bool RedirectTarget(const TServiceAddress& from, std::string_view location, TServiceAddress& to,
                    std::string& path) {
  if (location.empty() || !IsPlainText(location)) return false;
  if (location[0] == '/') {
    if (location.size() > 1 && location[1] == '/') return false;  // another server without a scheme
    to = from;
    path = std::string(location);
    return true;
  }
  size_t scheme_end = location.find("://");
  if (scheme_end == std::string_view::npos) return false;
  size_t path_start = location.find('/', scheme_end + 3);
  std::string_view rest = path_start == std::string_view::npos ? "/" : location.substr(path_start);
  TServiceAddress target;
  // Only the part before the path is parsed, so a "?" in the path is no reason to refuse; to and
  // path stay untouched on failure.
  if (!SplitServiceAddress(location.substr(0, path_start), target) || location.substr(0, scheme_end).empty())
    return false;
  if (from.Secure && !target.Secure) return false;
  to = target;
  path = std::string(rest);
  return true;
}

std::string MusicBrainzUserAgent(std::string_view version, std::string_view project_address,
                                 std::string_view user_address) {
  const std::string agent = "Vantrel/" + std::string(version);
  if (!project_address.empty()) return agent + " ( " + std::string(project_address) + " )";
  bool usable = user_address.find('@') != std::string_view::npos;
  for (char c : user_address) usable = usable && c > ' ' && c <= '~' && c != '(' && c != ')';
  return usable ? agent + " ( " + std::string(user_address) + " )" : agent;
}

uint32_t TRequestPacer::WaitBefore(uint32_t now_ms) const {
  if (!sent_) return 0;
  uint32_t since = now_ms - last_ms_;  // unsigned: right across the clock's wrap
  // With the last request at 0xFFFFFF00 and now_ms at 100, since is 356 and the wait 644.
  return since >= kMinRequestSpacingMs ? 0 : kMinRequestSpacingMs - since;
}

void TRequestPacer::Sent(uint32_t now_ms) {
  sent_ = true;
  last_ms_ = now_ms;
}
