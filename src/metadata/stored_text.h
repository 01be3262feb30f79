// Cleaning of names that come from outside (a server, a disc) before they are stored.
#pragma once

#include <string>
#include <string_view>

// A value from outside (a server, a disc, the user) as it may be shown and
// stored: control characters (bytes 0..31 and 127) are dropped, every other
// byte is kept. A CR or LF would otherwise split a cdplayer.ini line. The one
// filter of every name, whatever its source.
std::string DropControlCharacters(std::string_view value);
