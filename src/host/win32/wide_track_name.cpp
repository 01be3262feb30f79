/*
 * Narrows a name unit by unit; a surrogate pair becomes two question marks.
 */
#include "host/win32/wide_track_name.h"

std::string TrackNameOfWide(const wchar_t* name) {
  std::string text;
  if (!name) return text;
  for (const wchar_t* c = name; *c; ++c) text += *c < 0x80 ? static_cast<char>(*c) : '?';
  return text;
}
