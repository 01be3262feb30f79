// The disc-information object and the gate through which a lookup thread
// reaches it. The "lookup" here is a plain thread that waits on a loopback
// server which never answers, as a real lookup waits on a silent CDDB server.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "metadata/win32/cddb_info.h"

namespace {

std::atomic<int> g_done_calls{0};
void CountDone(TCDDBInfo*) { ++g_done_calls; }

void Describe(TCDDBInfo& info) {
  info.DiscSerial = 0x1234;
  info.TrackCount = 2;
  info.TrackOffsets[1] = 0;
  info.TrackOffsets[2] = 15000;
  info.DiscLength = 400;
  info.DiscID = 0x0a01902;
  info.Artist = "Old Artist";
  info.Album = "Old Album";
  info.TrackTitles[1] = "Old One";
  info.Valid = true;
}

void ExpectEmpty(const TCDDBInfo& info) {
  EXPECT_FALSE(info.Valid);
  EXPECT_EQ(info.DiscID, 0u);
  EXPECT_EQ(info.DiscSerial, 0u);
  EXPECT_EQ(info.TrackCount, 0);
  EXPECT_EQ(info.DiscLength, 0);
  EXPECT_EQ(info.Artist, "");
  EXPECT_EQ(info.Album, "");
  EXPECT_EQ(info.ThreadHandle, nullptr);
  for (unsigned i = 1; i <= kMaxDiscEntries; ++i) {
    EXPECT_EQ(info.TrackOffsets[i], -1) << i;
    EXPECT_EQ(info.TrackTitles[i], "") << i;
  }
}

TEST(CDDBInfo, CreateGivesAnEmptyObjectWithTheHelloIdentity) {
  TCDDBInfo info("Vantrel plugin for ZovorUruvid", "3.00 beta 2");
  EXPECT_EQ(info.ClientName, "Vantrel_plugin_for_ZovorUruvid");
  EXPECT_EQ(info.ClientVersion, "3.00_beta_2");
  EXPECT_FALSE(info.UseCDDB);
  EXPECT_FALSE(info.UseLocalCDDB);
  EXPECT_FALSE(info.IsEnabled());
  EXPECT_EQ(info.OnLookupDone, nullptr);
  ExpectEmpty(info);
}

TEST(CDDBInfo, OnlySwitchingOffTheLastSourceClears) {
  TCDDBInfo info("c", "v");
  info.SetUseCDDB(true);
  info.SetUseLocalCDDB(true);
  Describe(info);
  info.SetUseCDDB(false);
  EXPECT_TRUE(info.IsEnabled());
  EXPECT_TRUE(info.Valid);
  EXPECT_EQ(info.Artist, "Old Artist");
  info.SetUseLocalCDDB(true);  // unchanged: nothing happens
  EXPECT_EQ(info.DiscSerial, 0x1234u);
  info.SetUseLocalCDDB(false);
  EXPECT_FALSE(info.IsEnabled());
  ExpectEmpty(info);
  // Settings and identity survive a clear.
  info.CDDBAddress = "cddb.example";
  info.Protocol = 1;
  info.Clear();
  EXPECT_EQ(info.CDDBAddress, "cddb.example");
  EXPECT_EQ(info.Protocol, 1);
  EXPECT_EQ(info.ClientName, "c");
}

// A loopback server that accepts and then stays silent.
class SilentServer {
 public:
  SilentServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 4);
    int size = sizeof address_;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address_), &size);
  }
  ~SilentServer() {
    for (SOCKET s : accepted_) closesocket(s);
    closesocket(listener_);
    WSACleanup();
  }
  SOCKET Connect() {
    SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(client, reinterpret_cast<sockaddr*>(&address_), sizeof address_) != 0) return INVALID_SOCKET;
    accepted_.push_back(accept(listener_, nullptr, nullptr));
    return client;
  }

 private:
  SOCKET listener_;
  sockaddr_in address_{};
  std::vector<SOCKET> accepted_;
};

// What a lookup thread does with the gate, reduced to waiting for an answer.
struct FakeLookup {
  std::shared_ptr<TLookupGate> gate;
  uint32_t generation = 0;
  SOCKET socket = INVALID_SOCKET;
  bool answer_arrives = false;  // recv returned data instead of failing
  bool delivered = false;
  TLookupDoneHandler done = nullptr;
  TCDDBInfo* sender = nullptr;

  static DWORD WINAPI Run(void* argument) {
    auto* lookup = static_cast<FakeLookup*>(argument);
    if (!lookup->gate->AttachSocket(lookup->generation, lookup->socket)) {
      closesocket(lookup->socket);
      return 0;
    }
    char byte;
    lookup->answer_arrives = recv(lookup->socket, &byte, 1, 0) > 0;
    uintptr_t mine = lookup->gate->DetachSocket(lookup->generation);
    if (mine != kNoSocket) closesocket(static_cast<SOCKET>(mine));
    TDiscNames names;
    names.Artist = "New Artist";
    names.Album = "New Album";
    names.TrackTitles[1] = "New One";
    names.TrackTitles[2] = "New Two";
    names.Valid = true;
    lookup->delivered = lookup->gate->Deliver(lookup->generation, &names, [lookup](bool) {
      if (lookup->done) lookup->done(lookup->sender);
    });
    return 0;
  }
};

// Starts the fake lookup as Lookup will: the object holds the thread handle,
// the test keeps a duplicate to wait on.
HANDLE StartLookup(TCDDBInfo& info, FakeLookup& lookup) {
  lookup.gate = info.Gate;
  lookup.generation = info.Gate->Generation();
  lookup.done = info.OnLookupDone;
  lookup.sender = &info;
  HANDLE thread = CreateThread(nullptr, 0, FakeLookup::Run, &lookup, 0, nullptr);
  HANDLE mine = nullptr;
  DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &mine, 0, FALSE, DUPLICATE_SAME_ACCESS);
  info.ThreadHandle = thread;
  return mine;
}

TEST(CDDBInfo, ClearUnblocksTheLookupAndNothingOfItTakesEffect) {
  SilentServer server;
  TCDDBInfo info("c", "v");
  info.SetUseCDDB(true);
  info.OnLookupDone = CountDone;
  g_done_calls = 0;
  FakeLookup lookup;
  lookup.socket = server.Connect();
  ASSERT_NE(lookup.socket, INVALID_SOCKET);
  HANDLE thread = StartLookup(info, lookup);
  Sleep(100);  // let it block in recv
  EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the server is silent";

  info.Clear();
  EXPECT_EQ(info.ThreadHandle, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 10000), static_cast<DWORD>(WAIT_OBJECT_0))
      << "closing the socket must end the wait";
  CloseHandle(thread);
  EXPECT_FALSE(lookup.answer_arrives);
  EXPECT_FALSE(lookup.delivered);
  EXPECT_EQ(g_done_calls, 0);
  EXPECT_FALSE(info.AdoptLookupResult());
  ExpectEmpty(info);
}

TEST(CDDBInfo, DestroyWhileTheLookupWaits) {
  SilentServer server;
  auto* info = new TCDDBInfo("c", "v");
  info->SetUseCDDB(true);
  info->OnLookupDone = CountDone;
  g_done_calls = 0;
  FakeLookup lookup;
  lookup.socket = server.Connect();
  HANDLE thread = StartLookup(*info, lookup);
  Sleep(100);
  delete info;
  ASSERT_EQ(WaitForSingleObject(thread, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(thread);
  EXPECT_FALSE(lookup.delivered);
  EXPECT_EQ(g_done_calls, 0);
}

TEST(CDDBInfo, ACurrentResultArrivesWholeOnTheHostThread) {
  SilentServer server;
  TCDDBInfo info("c", "v");
  info.SetUseCDDB(true);
  info.OnLookupDone = CountDone;
  g_done_calls = 0;
  info.TrackCount = 2;
  FakeLookup lookup;
  lookup.socket = server.Connect();
  // The "server" answers at once: shut the client's receive side down so
  // recv returns 0, as after a finished dialogue.
  shutdown(lookup.socket, SD_RECEIVE);
  HANDLE thread = StartLookup(info, lookup);
  ASSERT_EQ(WaitForSingleObject(thread, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(thread);
  EXPECT_TRUE(lookup.delivered);
  EXPECT_EQ(g_done_calls, 1);
  // Nothing changes behind the host's back.
  EXPECT_FALSE(info.Valid);
  EXPECT_EQ(info.Artist, "");
  EXPECT_NE(info.ThreadHandle, nullptr);

  EXPECT_TRUE(info.AdoptLookupResult());
  EXPECT_TRUE(info.Valid);
  EXPECT_EQ(info.Artist, "New Artist");
  EXPECT_EQ(info.Album, "New Album");
  EXPECT_EQ(info.TrackTitles[2], "New Two");
  EXPECT_EQ(info.ThreadHandle, nullptr);
  EXPECT_EQ(info.TrackCount, 2) << "the description stays";
  EXPECT_FALSE(info.AdoptLookupResult()) << "a result is taken once";
}

TEST(CDDBInfo, ALookupFromBeforeAClearIsRefusedAtEveryStep) {
  TLookupGate gate;
  uint32_t old = gate.Generation();
  gate.Cancel();
  EXPECT_FALSE(gate.AttachSocket(old, 42)) << "the socket stays the caller's";
  EXPECT_EQ(gate.DetachSocket(old), kNoSocket);
  bool ran = false;
  TDiscNames names;
  EXPECT_FALSE(gate.Deliver(old, &names, [&](bool) { ran = true; }));
  EXPECT_FALSE(ran);
  bool has_names = true;
  EXPECT_FALSE(gate.TakeFinished(names, has_names));

  // A lookup that got no connection ends without names.
  uint32_t current = gate.Generation();
  EXPECT_TRUE(gate.Deliver(current, nullptr, nullptr));
  EXPECT_TRUE(gate.TakeFinished(names, has_names));
  EXPECT_FALSE(has_names);
}

}  // namespace
