// Cleaning of names that come from outside (a server, a disc) before they are stored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A value from outside (a server, a disc, the user) as it may be shown and
// stored: control characters (bytes 0..31 and 127) are dropped, every other
// byte is kept. A CR or LF would otherwise split a cdplayer.ini line. The one
// filter of every name, whatever its source.
std::string DropControlCharacters(std::string_view value);

// The longest name kept, in bytes of UTF-8: far beyond any real title, and
// small enough that the names of thousands of discs stay far below what the
// file of exact names can hold.
constexpr size_t kMaxNameBytes = 1024;

// A name from outside (a server, a disc, a host's edit) as it may be stored:
// without control characters, cut to kMaxNameBytes between characters.
std::string StoredName(std::string_view value);
