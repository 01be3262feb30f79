// The CDDB disc identifier, the disc description it is computed from, and the
// texts of the query and read commands in their native and HTTP forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/toc.h"
#include "disc/disc_description.h"
#include "metadata/disc_names.h"

// Sum of the decimal digits; 0 for 0.
uint32_t DigitSum(uint32_t value);

// (digit sum of the start seconds mod 255) << 24 | DiscLength << 8 | TrackCount.
uint32_t CalcDiscID(const TDiscDescription& disc);

// "cddb query <id> <count> <start frames>... <seconds>", blanks between.
std::string NativeQueryCommand(const TDiscDescription& disc, uint32_t disc_id);
// The same arguments joined by "+" after "cddb+query+".
std::string HttpQueryCommand(const TDiscDescription& disc, uint32_t disc_id);

// The match a query answer names for the read command.
struct TQueryMatch {
  std::string Category;
  std::string DiscId;  // as the server wrote it, not the computed one
};

// Every match a query answer names, so that each record can be read: the
// status line's for "200", and for "211" the list's lines in the server's
// order (closest first), at most max_matches, passing over lines that name no
// category and disc id. Empty for other statuses.
std::vector<TQueryMatch> QueryMatches(std::string_view status, std::string_view text, size_t max_matches);

std::string NativeReadCommand(const TQueryMatch& match);
// Category and disc id percent-encoded, as the URL's query needs them.
std::string HttpReadCommand(const TQueryMatch& match);
