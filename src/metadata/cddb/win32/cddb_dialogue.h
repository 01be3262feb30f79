// The two forms of the CDDB lookup, each run by the lookup thread on a
// connected session.Socket. Both leave the disc record's names in
// session.Found (UTF-8) and set session.Named when a record was read; every
// other outcome leaves them.
#pragma once

#include <string_view>

#include "metadata/cddb/win32/cddb_session.h"

// An inexact answer lists the discs that could be this one, closest first;
// the records of this many are read, for the user to choose from.
constexpr size_t kMaxReadMatches = 8;
// A record read: the first names the disc; each is one of session.Found.Candidates.
void KeepReadRecord(TCddbSession& session, TDiscNames names);

// Native CDDB: greeting, hello, level 6, query, a read for each match, quit
// on one connection; the records are delivered before the quit.
void NativeLookup(TCddbSession& session);
// One complete native response into ResponseCode and ResponseText; false when
// the connection ended first, the status is an error or closing one, or the
// response grows past the reply limit.
bool ReadResponse(TCddbSession& session);

// CDDB over HTTP: the query and a read for each match, each a GET on a
// connection of its own, at level 6; a request that a server without level 6 refuses is made
// once more, on a new connection, at level 1.
void HTTPLookup(TCddbSession& session);
void SendHTTPRequest(TCddbSession& session, std::string_view command, int level);
// Reads the reply to the length its header names, or until the server
// closes, then takes the CDDB answer out of it.
bool ReadHTTPResponse(TCddbSession& session);
