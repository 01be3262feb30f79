#include "metadata/win32/lookup_runner.h"

#include <windows.h>

#include <exception>
#include <utility>

#include "metadata/win32/web_request.h"

namespace {

struct TRunningLookup {
  TLookupTicket Ticket;
  TLookupWork Work;
  HMODULE Module = nullptr;  // the thread's reference on the module's code
};

DWORD WINAPI LookupThread(void* argument) {
  auto* lookup = static_cast<TRunningLookup*>(argument);
  HMODULE module = lookup->Module;
  try {
    lookup->Work(lookup->Ticket);
  } catch (const std::exception&) {
    // Out of memory: the lookup ends without a result.
  }
  lookup->Ticket.Store->Finish(lookup->Ticket);
  delete lookup;
  LetClosedRequestsFinish();  // a closed request's callback may still be on its way
  FreeLibraryAndExitThread(module, 0);
}

}  // namespace

bool RunLookup(const TLookupTicket& ticket, TLookupWork work) {
  auto* lookup = new TRunningLookup{ticket, std::move(work), nullptr};
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&LookupThread),
                         &lookup->Module)) {
    HMODULE module = lookup->Module;
    HANDLE thread = CreateThread(nullptr, 0, LookupThread, lookup, 0, nullptr);
    if (thread) {
      CloseHandle(thread);
      return true;
    }
    FreeLibrary(module);
  }
  delete lookup;
  ticket.Store->Finish(ticket);
  return false;
}
