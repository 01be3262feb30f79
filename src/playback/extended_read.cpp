#include "playback/extended_read.h"

#include <string>

TPreparation TExtendedRead::Prepare(const TExtendedReadSetup& setup) {
  TExtendedReadSetup own = setup;
  own.publish_disc = false;
  own.proven = nullptr;  // a trial every time: the read may be the first of its drive
  std::string message;   // left unshown
  int result = -2;
  return reader_.Open(own, message, result);
}
