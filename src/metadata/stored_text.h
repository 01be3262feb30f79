// Cleaning of names that come from outside (a server, a disc) before they are stored.
#pragma once

#include <string>
#include <string_view>

// A value from outside (a server, a disc) as it may be stored: control characters (bytes 0..31 and 127) are
// dropped, every other byte is kept. A CR or LF would otherwise split a cdplayer.ini line.
std::string DropControlCharacters(std::string_view value);
