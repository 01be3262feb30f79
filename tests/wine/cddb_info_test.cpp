// The disc-information object and the gate through which a lookup thread
// reaches it. The lookup's network source here waits on a loopback server
// which never answers, as a real lookup waits on a silent CDDB server.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "metadata/win32/cddb_info.h"
#include "metadata/win32/lookup_job.h"
#include "win32/local_disc_db.h"

namespace {

std::atomic<int> g_done_calls{0};
void CountDone(TCDDBInfo*) { ++g_done_calls; }

TDiscDescription TwoTracks() {
  TDiscDescription disc;
  disc.DiscSerial = 0x1234;
  disc.TrackCount = 2;
  disc.TrackOffsets[1] = 0;
  disc.TrackOffsets[2] = 15000;
  disc.DiscLength = 400;
  return disc;
}

TSourceOutcome OldNamesAtOnce(TLookupJob& job) {
  job.Names.Artist = "Old Artist";
  job.Names.Album = "Old Album";
  job.Names.TrackTitles[1] = "Old One";
  job.Names.Valid = true;
  job.Found = true;
  return TSourceOutcome::Found;
}

// A described disc with names, as a finished lookup leaves it.
void Describe(TCDDBInfo& info) {
  info.Describe(TwoTracks());
  info.LookupWith({OldNamesAtOnce});
  for (int tries = 0; !info.AdoptLookupResult() && tries < 1000; ++tries) Sleep(10);
  ASSERT_TRUE(info.Names().Valid);
}

void ExpectEmpty(const TCDDBInfo& info) {
  EXPECT_FALSE(info.Names().Valid);
  EXPECT_EQ(info.DiscID(), 0u);
  EXPECT_EQ(info.Disc().DiscSerial, 0u);
  EXPECT_EQ(info.Disc().TrackCount, 0);
  EXPECT_EQ(info.Disc().DiscLength, 0);
  EXPECT_EQ(info.Names().Artist, "");
  EXPECT_EQ(info.Names().Album, "");
  EXPECT_FALSE(info.HasLookupThread());
  for (unsigned i = 1; i <= kMaxDiscEntries; ++i) {
    EXPECT_EQ(info.Disc().TrackOffsets[i], -1) << i;
    EXPECT_EQ(info.Names().TrackTitles[i], "") << i;
  }
}

TEST(CDDBInfo, CreateGivesAnEmptyObjectWithTheHelloIdentity) {
  TCDDBInfo info("Vantrel plugin for ZovorUruvid", "3.00 beta 2");
  EXPECT_EQ(info.ClientName(), "Vantrel_plugin_for_ZovorUruvid");
  EXPECT_EQ(info.ClientVersion(), "3.00_beta_2");
  EXPECT_FALSE(info.UseCDDB());
  EXPECT_FALSE(info.UseLocalCDDB());
  EXPECT_FALSE(info.IsEnabled());
  EXPECT_EQ(info.OnLookupDone(), nullptr);
  ExpectEmpty(info);
}

TEST(CDDBInfo, OnlySwitchingOffTheLastSourceClears) {
  TCDDBInfo info("c", "v");
  info.SetUseCDDB(true);
  Describe(info);
  info.SetUseLocalCDDB(true);  // after the names came, so that nothing is stored
  info.SetUseCDDB(false);
  EXPECT_TRUE(info.IsEnabled());
  EXPECT_TRUE(info.Names().Valid);
  EXPECT_EQ(info.Names().Artist, "Old Artist");
  info.SetUseLocalCDDB(true);  // unchanged: nothing happens
  EXPECT_EQ(info.Disc().DiscSerial, 0x1234u);
  info.SetUseLocalCDDB(false);
  EXPECT_FALSE(info.IsEnabled());
  ExpectEmpty(info);
  // Settings and identity survive a clear.
  TLookupServers servers;
  servers.CDDBAddress = "cddb.example";
  servers.Protocol = 1;
  info.SetServers(servers);
  info.Clear();
  EXPECT_EQ(info.Servers().CDDBAddress, "cddb.example");
  EXPECT_EQ(info.Servers().Protocol, 1);
  EXPECT_EQ(info.ClientName(), "c");
}

TSourceOutcome NeverAsked(TLookupJob&) {
  ADD_FAILURE() << "a network source was asked";
  return TSourceOutcome::Unreached;
}

// Names read from the disc itself come after cdplayer.ini and before the
// network: they start no lookup and are stored like a server's record.
TEST(CDDBInfo, NamesOnTheDiscComeAfterTheLocalRecordAndBeforeTheNetwork) {
  struct Case {
    const char* what;
    bool record;  // cdplayer.ini has one for the disc
    const char* artist;
    std::vector<std::string> stored;
  } cases[] = {
      {"no record", false, "Disc Artist",
       {"Artist=Disc Artist", "Title=", "NumTracks=2", "0=Disc One", "1="}},
      {"a record", true, "Local Artist", {"Artist=Local Artist", "NumTracks=2"}},
  };
  TDiscDescription disc = TwoTracks();
  disc.DiscSerial = 0x7E5701D0;
  TDiscNames on_disc;
  on_disc.Artist = "Disc Artist";
  on_disc.TrackTitles[1] = "Disc One";
  on_disc.Valid = true;
  for (const Case& c : cases) {
    ForgetLocalRecord(disc.DiscSerial);
    if (c.record) WriteLocalRecord(disc.DiscSerial, {{"Artist", "Local Artist"}, {"NumTracks", "2"}});
    TCDDBInfo info("c", "v");
    info.SetUseCDDB(true);
    info.SetUseLocalCDDB(true);
    info.Describe(disc, on_disc);
    info.LookupWith({NeverAsked});
    EXPECT_FALSE(info.HasLookupThread()) << c.what;
    EXPECT_TRUE(info.Names().Valid) << c.what;
    EXPECT_EQ(info.Names().Artist, c.artist) << c.what;
    EXPECT_EQ(LocalRecord(disc.DiscSerial), c.stored) << c.what;
  }
  ForgetLocalRecord(disc.DiscSerial);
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

// A network source reduced to waiting for an answer on a socket it hands to
// the gate, so that cancelling closes it. It runs on the real lookup thread.
struct FakeLookup {
  SOCKET socket = INVALID_SOCKET;
  bool answer_arrives = false;  // recv returned data instead of failing
  HANDLE thread = nullptr;      // the lookup thread, for the test to wait on
  HANDLE started = nullptr;
};
FakeLookup* g_lookup = nullptr;

TSourceOutcome WaitForAnswer(TLookupJob& job) {
  FakeLookup* lookup = g_lookup;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &lookup->thread, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  SetEvent(lookup->started);
  if (!job.Gate->AttachSocket(job.Generation, lookup->socket)) {
    closesocket(lookup->socket);
    return TSourceOutcome::Unreached;
  }
  char byte;
  lookup->answer_arrives = recv(lookup->socket, &byte, 1, 0) > 0;
  uintptr_t mine = job.Gate->DetachSocket(job.Generation);
  if (mine != kNoSocket) closesocket(static_cast<SOCKET>(mine));
  job.Names.Artist = "New Artist";
  job.Names.Album = "New Album";
  job.Names.TrackTitles[1] = "New One";
  job.Names.TrackTitles[2] = "New Two";
  job.Names.Valid = true;
  job.Found = true;
  return TSourceOutcome::Found;
}

// Starts the fake lookup through the object; returns a handle of the lookup
// thread to wait on.
HANDLE StartLookup(TCDDBInfo& info, FakeLookup& lookup) {
  g_lookup = &lookup;
  lookup.started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  info.Describe(TwoTracks());
  info.LookupWith({WaitForAnswer});
  WaitForSingleObject(lookup.started, 10000);
  CloseHandle(lookup.started);
  return lookup.thread;
}

TEST(CDDBInfo, ClearUnblocksTheLookupAndNothingOfItTakesEffect) {
  SilentServer server;
  TCDDBInfo info("c", "v");
  info.SetUseCDDB(true);
  info.SetOnLookupDone(CountDone);
  g_done_calls = 0;
  FakeLookup lookup;
  lookup.socket = server.Connect();
  ASSERT_NE(lookup.socket, INVALID_SOCKET);
  HANDLE thread = StartLookup(info, lookup);
  ASSERT_NE(thread, nullptr);
  Sleep(100);  // let it block in recv
  EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the server is silent";

  info.Clear();
  EXPECT_FALSE(info.HasLookupThread());
  ASSERT_EQ(WaitForSingleObject(thread, 10000), static_cast<DWORD>(WAIT_OBJECT_0))
      << "closing the socket must end the wait";
  CloseHandle(thread);
  EXPECT_FALSE(lookup.answer_arrives);
  EXPECT_EQ(g_done_calls, 0);
  EXPECT_FALSE(info.AdoptLookupResult());
  ExpectEmpty(info);
}

TEST(CDDBInfo, DestroyWhileTheLookupWaits) {
  SilentServer server;
  auto* info = new TCDDBInfo("c", "v");
  info->SetUseCDDB(true);
  info->SetOnLookupDone(CountDone);
  g_done_calls = 0;
  FakeLookup lookup;
  lookup.socket = server.Connect();
  HANDLE thread = StartLookup(*info, lookup);
  ASSERT_NE(thread, nullptr);
  Sleep(100);
  delete info;
  ASSERT_EQ(WaitForSingleObject(thread, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(thread);
  EXPECT_EQ(g_done_calls, 0);
}

TEST(CDDBInfo, ACurrentResultArrivesWholeOnTheHostThread) {
  SilentServer server;
  TCDDBInfo info("c", "v");
  info.SetUseCDDB(true);
  info.SetOnLookupDone(CountDone);
  g_done_calls = 0;
  FakeLookup lookup;
  lookup.socket = server.Connect();
  // The "server" answers at once: shut the client's receive side down so
  // recv returns 0, as after a finished dialogue.
  shutdown(lookup.socket, SD_RECEIVE);
  HANDLE thread = StartLookup(info, lookup);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(thread);
  EXPECT_EQ(g_done_calls, 1);
  // Nothing changes behind the host's back.
  EXPECT_FALSE(info.Names().Valid);
  EXPECT_EQ(info.Names().Artist, "");
  EXPECT_TRUE(info.HasLookupThread());

  EXPECT_TRUE(info.AdoptLookupResult());
  EXPECT_TRUE(info.Names().Valid);
  EXPECT_EQ(info.Names().Artist, "New Artist");
  EXPECT_EQ(info.Names().Album, "New Album");
  EXPECT_EQ(info.Names().TrackTitles[2], "New Two");
  EXPECT_FALSE(info.HasLookupThread());
  EXPECT_EQ(info.Disc().TrackCount, 2) << "the description stays";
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

// The user's OK ends a lookup without losing what it had delivered: its
// record is in cdplayer.ini by then, and the names typed go on top of it.
TEST(CDDBInfo, CancellingCanKeepADeliveredResult) {
  TLookupGate gate;
  TDiscNames delivered;
  delivered.Artist = "Delivered";
  delivered.Valid = true;
  ASSERT_TRUE(gate.Deliver(gate.Generation(), &delivered, nullptr));
  TDiscNames kept;
  bool has_names = false;
  EXPECT_TRUE(gate.Cancel(&kept, &has_names));
  EXPECT_TRUE(has_names);
  EXPECT_EQ(kept.Artist, "Delivered");
  EXPECT_FALSE(gate.TakeFinished(kept, has_names)) << "handed over once";

  // Nothing delivered: nothing to keep. A plain cancel drops a delivery.
  EXPECT_FALSE(gate.Cancel(&kept, &has_names));
  ASSERT_TRUE(gate.Deliver(gate.Generation(), &delivered, nullptr));
  EXPECT_FALSE(gate.Cancel());
  EXPECT_FALSE(gate.TakeFinished(kept, has_names));
}

}  // namespace
