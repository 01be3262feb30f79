// A track name a host hands over in UTF-16, as the parts below read it.
#pragma once

#include <string>

// Every character outside ASCII becomes "?": the drive, the track number and
// the extension the plug-in claims are ASCII, and no other character may turn
// into one through the code page's best fit (a full-width "Ｄ：" would name
// drive D:). Empty for a null name.
std::string TrackNameOfWide(const wchar_t* name);
