// The lookup thread's connection to the CDDB server or proxy. The socket is
// non-blocking and every wait is a select in short slices, so that a
// cancelled lookup notices within a slice and a silent or slow server costs
// at most the source's time (kSourceDeadlineMs); names resolve on a thread of
// their own, waited for in the same slices. Nothing here ever blocks the
// host's thread. The socket is
// the session's alone and never closed by another thread: once another thread
// had closed it, its number could already belong to a new lookup's socket
// while this thread is about to use it again.
#pragma once

#include <string>
#include <string_view>

#include "metadata/lookup_limits.h"
#include "metadata/cddb/win32/cddb_session.h"

constexpr int kReceiveChunk = 2048;

// Connects session.Socket to the server or proxy the settings name. On failure
// it has shown its message (unless cancelled).
bool ConnectToServer(TCddbSession& session);
// Closes session.Socket and puts a new TCP socket in its place; false when none
// can be created.
bool ReplaceSocket(TCddbSession& session);
void CloseSessionSocket(TCddbSession& session);

// Sends all of text; failures show up at the next receive.
void SendText(TCddbSession& session, std::string_view text);
// Text followed by CR LF.
void SendLine(TCddbSession& session, std::string_view text);
enum class TReceive {
  Data,    // bytes were appended
  Closed,  // the peer has closed, or went silent for kReceiveTimeoutMs
  Failed,  // the receive failed, or the lookup is cancelled
};
// Receives up to kReceiveChunk bytes and appends them to into.
TReceive ReceiveMore(TCddbSession& session, std::string& into);

// The names the hello carries: the local host's official name (the name
// itself when it does not resolve within the source's time, "unknown" when
// there is none) and the
// user's name, both already in the form HelloHostName and HelloUserName give.
std::string LocalHostNameForHello(const TCddbSession& session);
std::string UserNameForHello();
// The hello's user and host: the halves of the user's address when it is
// set and is one, else the Windows user and computer names.
void HelloNames(const TCddbSession& session, std::string& user, std::string& host);
