#include "metadata/win32/network_thread.h"

#include <windows.h>

#include <exception>
#include <new>
#include <utility>

#include "metadata/win32/web_request.h"

namespace {

struct TNetworkWork {
  std::function<void()> Work;
  HMODULE Module = nullptr;  // the thread's reference on the module's code
};

DWORD WINAPI NetworkThread(void* argument) {
  auto* job = static_cast<TNetworkWork*>(argument);
  HMODULE module = job->Module;
  try {
    job->Work();
  } catch (const std::exception&) {
    // Out of memory: the work ends as it stands.
  }
  delete job;
  LetClosedRequestsFinish();  // a closed request's callback may still be on its way
  FreeLibraryAndExitThread(module, 0);
}

}  // namespace

bool StartNetworkThread(std::function<void()> work) {
  auto* job = new (std::nothrow) TNetworkWork{std::move(work), nullptr};
  if (!job) return false;
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&NetworkThread),
                         &job->Module)) {
    HMODULE module = job->Module;
    HANDLE thread = CreateThread(nullptr, 0, NetworkThread, job, 0, nullptr);
    if (thread) {
      CloseHandle(thread);
      return true;
    }
    FreeLibrary(module);
  }
  delete job;
  return false;
}
