// The CDDB server as a network source: its own socket layer, one connection
// (two over HTTP) and the dialogue the settings choose.
#include "metadata/cddb/win32/cddb_connection.h"
#include "metadata/cddb/win32/cddb_dialogue.h"
#include "metadata/cddb/win32/cddb_session.h"

TSourceOutcome CDDBServerSource(const TNameQuery& query, TNamesFound& found) {
  TCddbSession session{query, found};
  WSADATA sockets;
  WSAStartup(MAKEWORD(1, 1), &sockets);  // a failure shows as a failed socket()
  session.Socket = socket(AF_INET, SOCK_STREAM, 0);
  bool connected = session.Socket != INVALID_SOCKET && ConnectToServer(session);
  if (connected) {
    if (query.Servers.Protocol == 0)
      NativeLookup(session);
    else if (query.Servers.Protocol == 1)
      HTTPLookup(session);
    else
      ShowLookupError(query, "Configuration error. Unknown CDDB protocol type set.");
  }
  CloseSessionSocket(session);
  WSACleanup();
  if (!connected) return TSourceOutcome::Unreached;
  return session.Named ? TSourceOutcome::Found : TSourceOutcome::NoRecord;
}
