// Disc records come from any server; every byte string must parse safely.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "metadata/cddb/reply_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  TDiscNames names;
  ParseReply(names, text);
  if (!names.Valid) __builtin_trap();
  // A value never carries a line end, nor grows beyond the record.
  size_t total = names.Artist.size() + names.Album.size();
  for (const std::string& title : names.TrackTitles) {
    if (title.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    total += title.size();
  }
  if (total > size) __builtin_trap();
  if (!names.TrackTitles[0].empty()) __builtin_trap();
  return 0;
}
