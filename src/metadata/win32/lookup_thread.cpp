// Lookup and its thread. The thread keeps the module loaded with a reference
// of its own, which it drops as its very last act, so that a host unloading
// the plug-in right after Quit cannot pull the code from under it.
#include <exception>

#include "metadata/disc_id.h"
#include "metadata/win32/cddb_connection.h"
#include "metadata/win32/cddb_dialogue.h"
#include "metadata/win32/cddb_info.h"
#include "metadata/win32/local_db.h"
#include "metadata/win32/lookup_job.h"

void DeliverLookupResult(TLookupJob& job) {
  if (job.Delivered) return;
  job.Delivered = true;
  // Delivery moves the names into the gate, so the file gets a copy.
  TDiscNames stored;
  if (job.Found) stored = job.Names;
  auto store_and_notify = [&job, &stored](bool store_locally) {
    if (job.Found && store_locally)
      WriteLocalRecord(job.Disc.DiscSerial, job.Disc.TrackCount, stored);
    if (job.OnLookupDone) job.OnLookupDone(job.Sender);
  };
  job.Gate->Deliver(job.Generation, job.Found ? &job.Names : nullptr, store_and_notify);
}

namespace {

void RunLookup(TLookupJob& job) {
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

  if (!connected) {
    job.Gate->Deliver(job.Generation, nullptr, nullptr);  // lets the host release the thread
    return;
  }
  DeliverLookupResult(job);
}

DWORD WINAPI LookupThread(void* argument) {
  auto* job = static_cast<TLookupJob*>(argument);
  HMODULE module = job->Module;
  try {
    RunLookup(*job);
  } catch (const std::exception&) {
    // Out of memory: the lookup ends without a result, and its socket goes too.
    CloseJobSocket(*job);
  }
  delete job;
  FreeLibraryAndExitThread(module, 0);
}

TDiscDescription DescriptionOf(const TCDDBInfo& info) {
  TDiscDescription disc;
  disc.TrackCount = info.TrackCount;
  for (unsigned i = 0; i <= kMaxDiscEntries; ++i) disc.TrackOffsets[i] = info.TrackOffsets[i];
  disc.DiscLength = info.DiscLength;
  disc.DiscSerial = info.DiscSerial;
  return disc;
}

// Starts the thread with copies of everything it needs; a null handle when
// it cannot be started.
HANDLE StartLookupThread(TCDDBInfo& info, const TDiscDescription& disc) {
  auto* job = new TLookupJob;
  job->Gate = info.Gate;
  job->Generation = info.Gate->Generation();
  job->Protocol = info.Protocol;
  job->CDDBAddress = info.CDDBAddress;
  job->UseProxy = info.UseProxy;
  job->ProxyAddress = info.ProxyAddress;
  job->ClientName = info.ClientName;
  job->ClientVersion = info.ClientVersion;
  job->Disc = disc;
  job->DiscID = info.DiscID;
  job->OnLookupDone = info.OnLookupDone;
  job->Sender = &info;
  info.Gate->SetStoreLocally(info.UseLocalCDDB);
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<LPCSTR>(&LookupThread), &job->Module)) {
    delete job;
    return nullptr;
  }
  HMODULE module = job->Module;
  HANDLE thread = CreateThread(nullptr, 0, LookupThread, job, 0, nullptr);
  if (!thread) {
    delete job;
    FreeLibrary(module);
  }
  return thread;
}

}  // namespace

void TCDDBInfo::Lookup() {
  if (!IsEnabled() || DiscID != 0) return;
  TDiscDescription disc = DescriptionOf(*this);
  DiscID = CalcDiscID(disc);
  if (UseLocalCDDB) {
    TDiscNames names;
    if (ReadLocalRecord(DiscSerial, TrackCount, names)) TakeNames(names);
  }
  if (Valid || !UseCDDB) return;
  if (ThreadHandle) {
    Gate->Cancel();
    CloseHandle(ThreadHandle);
    ThreadHandle = nullptr;
  }
  ThreadHandle = StartLookupThread(*this, disc);
}
