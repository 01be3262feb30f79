// How the tool writes a length of time. Portable.
#pragma once

#include <string>

// "m:ss" of a length in milliseconds (negative counts as 0).
std::string MinutesSeconds(int ms);
