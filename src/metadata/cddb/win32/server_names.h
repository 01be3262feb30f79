// The names of a CDDB read answer as the host and cdplayer.ini take them: in
// the ANSI code page of the running system, converted from the character set
// of the protocol level the answer came at. Any thread.
#pragma once

#include <string_view>

#include "common/win32/ansi_text.h"
#include "metadata/disc_names.h"

// NamesFromReadAnswer's names in the ANSI code page. No value grows: one the
// code page writes longer than the server did is cut, between characters, at
// the server's length.
TDiscNames AnsiNamesFromReadAnswer(std::string_view read_text, TSourceCharset charset, unsigned first_track);
