#include "metadata/win32/lookup_runner.h"

#include <exception>
#include <utility>

#include "metadata/win32/network_thread.h"

bool RunLookup(const TLookupTicket& ticket, TLookupWork work) {
  const bool started = StartNetworkThread([ticket, work = std::move(work)] {
    try {
      work(ticket);
    } catch (const std::exception&) {
      // Out of memory: the lookup ends without a result.
    }
    ticket.Store->Finish(ticket);
  });
  if (!started) ticket.Store->Finish(ticket);
  return started;
}
