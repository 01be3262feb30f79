/*
 * Formats milliseconds as minutes and seconds, dropping any part second: 61999 gives 1:01.
 */
#include "time_text.h"

std::string MinutesSeconds(int ms) {
  if (ms < 0) ms = 0;
  const int seconds = ms / 1000 % 60;
  return std::to_string(ms / 60000) + (seconds < 10 ? ":0" : ":") + std::to_string(seconds);
}
