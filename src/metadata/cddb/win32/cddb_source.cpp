// The CDDB server as a network source: its own socket layer, one connection
// (two over HTTP) and the dialogue the settings choose.
#include "metadata/cddb/win32/cddb_connection.h"
#include "metadata/cddb/win32/cddb_dialogue.h"
#include "metadata/win32/lookup_job.h"

TSourceOutcome CDDBServerLookup(TLookupJob& job) {
  WSADATA sockets;
  WSAStartup(MAKEWORD(1, 1), &sockets);  // a failure shows as a failed socket()
  job.Socket = socket(AF_INET, SOCK_STREAM, 0);
  bool connected = job.Socket != INVALID_SOCKET && ConnectToServer(job);
  if (connected) {
    if (job.Protocol == 0)
      NativeLookup(job);
    else if (job.Protocol == 1)
      HTTPLookup(job);
    else
      ShowLookupError(job, "Configuration error. Unknown CDDB protocol type set.");
  }
  CloseJobSocket(job);
  WSACleanup();
  if (!connected) return TSourceOutcome::Unreached;
  return job.Found ? TSourceOutcome::Found : TSourceOutcome::NoRecord;
}
