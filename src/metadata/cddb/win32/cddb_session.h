// One CDDB lookup as the CDDB source holds it: the query it answers, its
// connection and the records it has read. The lookup thread that runs the
// source owns it; nothing else sees it.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>

#include "metadata/lookup_limits.h"
#include "metadata/win32/name_sources.h"

struct TCddbSession {
  TCddbSession(const TNameQuery& query, TNamesFound& found) : Query(query), Found(found) {}

  const TNameQuery& Query;
  TNamesFound& Found;  // the records read, the first naming the disc
  bool Named = false;  // at least one record was read

  SOCKET Socket = INVALID_SOCKET;
  std::string Pending;  // bytes received but not yet part of an accepted response
  std::string ResponseCode;
  std::string ResponseText;
};

// True once the lookup is cancelled.
inline bool IsCancelled(const TCddbSession& session) { return session.Query.Cancelled && session.Query.Cancelled(); }
// What the source has left of its kSourceDeadlineMs, in milliseconds.
inline unsigned TimeLeft(const TCddbSession& session) {
  return session.Query.TimeLeft ? session.Query.TimeLeft() : kSourceDeadlineMs;
}
