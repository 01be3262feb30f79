/*
 * Builds the texts a CDDB client sends and turns a read answer into names, as plain functions that
 * keep no state between calls. An address is split into host and port for the connection; the user
 * and host names then go into the hello, sent either as a native line or as a field of an HTTP
 * GET. On the way back, a record is converted to UTF-8, parsed and only then cut to storable
 * values.
 */
#include "metadata/cddb/cddb_client_texts.h"

#include "common/common.h"
#include "common/unicode_text.h"
#include "metadata/cddb/cddb_framing.h"
#include "metadata/cddb/reply_parser.h"
#include "metadata/stored_text.h"

namespace {

// The address is the user's text. A blank, CR, LF or other control byte in it
// would end the request line early and hand the rest to a proxy as header
// lines of its own, so those bytes go percent-encoded; everything else is
// sent as configured.
std::string AddressInRequestLine(std::string_view address) {
  static const char kHexDigits[] = "0123456789ABCDEF";
  std::string text;
  for (char c : address) {
    unsigned char byte = static_cast<unsigned char>(c);
    // The comparison is on the unsigned byte, so bytes from 0x80 up pass through unchanged, while
    // a tab (0x09) becomes "%09".
    if (byte > 0x20 && byte != 0x7F) {
      text += c;
    } else {
      text += '%';
      text += kHexDigits[byte >> 4];
      text += kHexDigits[byte & 0x0F];
    }
  }
  return text;
}

}  // namespace

uint16_t DefaultServerPort(uint8_t protocol) { return protocol == 1 ? 80 : 8880; }

bool SplitServerAddress(std::string_view address, uint16_t default_port, std::string& host,
                        uint16_t& port) {
  size_t colon = address.find(':');
  if (colon == std::string_view::npos) {
    host = std::string(address);
    port = default_port;
    return true;
  }
  int64_t value = 0;
  // The outputs are assigned only after the port is accepted, which keeps them unchanged on
  // failure: "host:70000" returns here.
  if (!ParseDecimalInRange(address.substr(colon + 1), 1, 65535, value)) return false;
  host = std::string(address.substr(0, colon));
  port = static_cast<uint16_t>(value);
  return true;
}

bool ContactHelloNames(std::string_view contact, std::string& user, std::string& host) {
  const size_t at = contact.rfind('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == contact.size()) return false;
  // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
  // unsigned, they fail the second.
  for (char c : contact)
    if (c <= ' ' || c > '~') return false;
  user = std::string(contact.substr(0, at));
  host = std::string(contact.substr(at + 1));
  return true;
}

std::string HandshakeFailedText(bool contact_set) {
  if (contact_set) return "Handshake failed.";
  return "Handshake failed. The server may want your e-mail address: enter it under \"Your e-mail "
         "address\" on the CDDB page of the configuration.";
}

std::string NativeHelloLine(std::string_view user, std::string_view host,
                            std::string_view client_name, std::string_view client_version) {
  std::string line = "cddb hello ";
  line += user;
  line += ' ';
  line += host;
  line += ' ';
  line += client_name;
  line += ' ';
  line += client_version;
  return line;
}

bool GrantsLevel6(std::string_view status) { return status == "201" || status == "502"; }

std::string HttpRequestText(std::string_view cddb_address, std::string_view command,
                            std::string_view hello_value, int level) {
  std::string request = "GET http://";
  request += AddressInRequestLine(cddb_address);
  request += "/~cddb/cddb.cgi?cmd=";
  // The command and hello_value go in as they are, so they must arrive encoded, with "+" in place
  // of blanks.
  request += command;
  request += "&hello=";
  request += hello_value;
  request += "&proto=";
  request += std::to_string(level);
  request += " HTTP/1.0\r\n\r\n";
  return request;
}

TDiscNames NamesFromReadAnswer(std::string_view read_text, unsigned first_track, TRecordCharset charset) {
  size_t record_start = read_text.find('#');
  if (record_start != std::string_view::npos) read_text.remove_prefix(record_start);
  // Line ends and " / " are ASCII in both character sets: the record may be
  // read after its conversion.
  const std::string record = charset == TRecordCharset::Latin1 ? Utf8FromLatin1(read_text) : ValidUtf8(read_text);
  TDiscNames names;
  ParseReply(names, record, first_track);
  // Cutting has to follow ParseReply, which joins values continued over several lines and splits
  // artist from album; an earlier cut could lose the text after the separator.
  for (std::string* text : {&names.Artist, &names.Album, &names.Year, &names.Genre}) *text = StoredName(*text);
  for (unsigned t = 0; t <= kMaxDiscEntries; ++t) {
    names.TrackTitles[t] = StoredName(names.TrackTitles[t]);
    names.TrackArtists[t] = StoredName(names.TrackArtists[t]);
  }
  return names;
}
