// What the lookup's client side decides without a socket: where to connect,
// the lines and requests it sends, and how a read answer becomes names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/disc_names.h"

// 8880 for the native protocol, 80 for HTTP; protocol values without a port
// of their own take the native one, so that the connection is still made and
// the configuration error can be reported after it.
uint16_t DefaultServerPort(uint8_t protocol);

// Splits "host[:port]" at its first ":". The port text must read as a decimal
// number from 1 to 65535; without ":" the default applies. False (host and
// port unchanged) when the port does not read or is outside that range, so
// that no other port than the one written is ever connected.
bool SplitServerAddress(std::string_view address, uint16_t default_port, std::string& host,
                        uint16_t& port);

// The hello's user and host from the user's contact address: its two halves
// at the last "@", which servers read back as user@host. False, and both
// untouched, when the text is no such address (empty, a half missing, or a
// blank or a character outside printable ASCII in it): the hello then
// carries the Windows user and computer names.
bool ContactHelloNames(std::string_view contact, std::string& user, std::string& host);
// What a server answers a hello it refuses, in the native dialogue and over HTTP.
constexpr std::string_view kHelloRefused = "431";
// The message of a hello the server refused. Without the user's address it
// adds that the server may want one, and where to set it.
std::string HandshakeFailedText(bool contact_set);

// "cddb hello <user> <host> <client> <version>", without the line end.
std::string NativeHelloLine(std::string_view user, std::string_view host,
                            std::string_view client_name, std::string_view client_version);

// The native dialogue asks for protocol level 6 right after the hello: at
// level 6 names come in UTF-8, at the lower levels in ISO 8859-1.
constexpr std::string_view kNativeLevelCommand = "proto 6";
// Whether the status the server answered kNativeLevelCommand with puts the
// dialogue at level 6: switched (201) or there already (502). Any other
// answer leaves the server at its own, lower level.
bool GrantsLevel6(std::string_view status);

// HTTP requests ask for level 6 (names in UTF-8). A server without it answers
// such a request with kLevelRefused; the request is then made again at level 1,
// which every server has, and that server's names are ISO 8859-1.
constexpr int kHttpLevel6 = 6;
constexpr int kHttpFallbackLevel = 1;
constexpr std::string_view kLevelRefused = "501";

// One CDDB command as an HTTP/1.0 GET of the server's CGI, with the server's
// address in the URL as configured, so that the same request serves a proxy;
// blanks and control bytes of the address are percent-encoded, since they
// would end the request line.
// hello_value is HttpHelloValue's; level is the protocol level asked for.
// Ends with the empty line.
std::string HttpRequestText(std::string_view cddb_address, std::string_view command,
                            std::string_view hello_value, int level);

// The character set of a record: UTF-8 at level 6, ISO 8859-1 below.
enum class TRecordCharset { Utf8, Latin1 };

// The names in the text of a "210" read answer, in UTF-8: the record starts
// at its first "#" (the rest of the status line goes), bytes that are no
// UTF-8 character become U+FFFD, and every value loses its control
// characters and is cut to kMaxNameBytes (StoredName), since it will be shown
// and stored. Titles are kept by track
// number, the record's first at first_track.
TDiscNames NamesFromReadAnswer(std::string_view read_text, unsigned first_track = 1,
                               TRecordCharset charset = TRecordCharset::Utf8);
