// The disc metadata object and its lookups, run on the real lookup thread.
// The network sources here are stand-ins that answer at once, or wait as a
// source waits on a silent server: in short slices, looking at the
// cancellation between them.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "metadata/win32/disc_metadata.h"
#include "win32/local_disc_db.h"

namespace {

std::atomic<int> g_done_calls{0};
void CountDone(TDiscMetadata*) { ++g_done_calls; }

TDiscDescription TwoTracks() {
  TDiscDescription disc;
  disc.DiscSerial = 0x1234;
  disc.TrackCount = 2;
  disc.TrackOffsets[1] = 0;
  disc.TrackOffsets[2] = 15000;
  disc.DiscLength = 400;
  return disc;
}

TSourceOutcome OldNamesAtOnce(const TNameQuery&, TNamesFound& found) {
  found.Names.Artist = "Old Artist";
  found.Names.Album = "Old Album";
  found.Names.TrackTitles[1] = "Old One";
  found.Names.Valid = true;
  return TSourceOutcome::Found;
}

void WaitForLookupEnd(const TDiscMetadata& info) {
  for (int tries = 0; info.HasLookupThread() && tries < 1000; ++tries) Sleep(10);
}

// A described disc with names, as a finished lookup leaves it.
void Describe(TDiscMetadata& info) {
  info.LookupWith(TwoTracks(), {OldNamesAtOnce});
  WaitForLookupEnd(info);
  ASSERT_TRUE(info.Record(TwoTracks())->Names.Valid);
}

void ExpectEmpty(const TDiscMetadata& info) {
  std::shared_ptr<const TDiscRecord> record = info.Record(TwoTracks());
  EXPECT_FALSE(record->Names.Valid);
  EXPECT_EQ(record->DiscID, 0u);
  EXPECT_EQ(record->Disc.DiscSerial, 0u);
  EXPECT_EQ(record->Disc.TrackCount, 0);
  EXPECT_EQ(record->Disc.DiscLength, 0);
  EXPECT_EQ(record->Names.Artist, "");
  EXPECT_EQ(record->Names.Album, "");
  EXPECT_FALSE(info.HasLookupThread());
  for (unsigned i = 1; i <= kMaxDiscEntries; ++i) {
    EXPECT_EQ(record->Disc.TrackOffsets[i], -1) << i;
    EXPECT_EQ(record->Names.TrackTitles[i], "") << i;
  }
}

TEST(DiscMetadata, CreateGivesAnEmptyObjectWithTheHelloIdentity) {
  TDiscMetadata info("Vantrel plugin for ZovorUruvid", "3.00 beta 2");
  EXPECT_EQ(info.ClientName(), "Vantrel_plugin_for_ZovorUruvid");
  EXPECT_EQ(info.ClientVersion(), "3.00_beta_2");
  EXPECT_FALSE(info.UseCDDB());
  EXPECT_FALSE(info.UseLocalCDDB());
  EXPECT_FALSE(info.IsEnabled());
  EXPECT_EQ(info.OnLookupDone(), nullptr);
  ExpectEmpty(info);
}

TEST(DiscMetadata, OnlySwitchingOffTheLastSourceClears) {
  TDiscMetadata info("c", "v");
  info.SetUseCDDB(true);
  Describe(info);
  info.SetUseLocalCDDB(true);  // after the names came, so that nothing is stored
  info.SetUseCDDB(false);
  EXPECT_TRUE(info.IsEnabled());
  EXPECT_TRUE(info.Record(TwoTracks())->Names.Valid);
  EXPECT_EQ(info.Record(TwoTracks())->Names.Artist, "Old Artist");
  info.SetUseLocalCDDB(true);  // unchanged: nothing happens
  EXPECT_EQ(info.Record(TwoTracks())->Disc.DiscSerial, 0x1234u);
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

TSourceOutcome NeverAsked(const TNameQuery&, TNamesFound&) {
  ADD_FAILURE() << "a network source was asked";
  return TSourceOutcome::Unreached;
}

// Names read from the disc itself come after cdplayer.ini and before the
// network: they start no lookup and are stored like a server's record.
TEST(DiscMetadata, NamesOnTheDiscComeAfterTheLocalRecordAndBeforeTheNetwork) {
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
    TDiscMetadata info("c", "v");
    info.SetUseCDDB(true);
    info.SetUseLocalCDDB(true);
    info.LookupWith(disc, {NeverAsked}, on_disc);
    EXPECT_FALSE(info.HasLookupThread()) << c.what;
    EXPECT_TRUE(info.Record(disc)->Names.Valid) << c.what;
    EXPECT_EQ(info.Record(disc)->Names.Artist, c.artist) << c.what;
    EXPECT_EQ(LocalRecord(disc.DiscSerial), c.stored) << c.what;
  }
  ForgetLocalRecord(disc.DiscSerial);
}

// A source that waits as one waits on a silent server, until cancelled or
// released; then it names the disc.
std::atomic<bool> g_release{false};
std::atomic<bool> g_waiting{false};
std::atomic<bool> g_saw_cancel{false};

TSourceOutcome WaitForAnswer(const TNameQuery& query, TNamesFound& found) {
  g_waiting = true;
  for (int slice = 0; slice < 1000 && !g_release; ++slice) {
    if (query.Cancelled()) {
      g_saw_cancel = true;
      break;
    }
    Sleep(10);
  }
  found.Names.Artist = "New Artist";
  found.Names.Album = "New Album";
  found.Names.TrackTitles[1] = "New One";
  found.Names.TrackTitles[2] = "New Two";
  found.Names.Valid = true;
  g_waiting = false;
  return TSourceOutcome::Found;
}

void StartWaitingLookup(TDiscMetadata& info) {
  g_release = false;
  g_saw_cancel = false;
  g_waiting = false;
  info.LookupWith(TwoTracks(), {WaitForAnswer});
  for (int tries = 0; !g_waiting && tries < 1000; ++tries) Sleep(10);
  ASSERT_TRUE(g_waiting);
}

TEST(DiscMetadata, ClearEndsTheLookupAndNothingOfItTakesEffect) {
  TDiscMetadata info("c", "v");
  info.SetUseCDDB(true);
  info.SetOnLookupDone(CountDone);
  g_done_calls = 0;
  StartWaitingLookup(info);
  EXPECT_TRUE(info.HasLookupThread());
  info.Clear();
  EXPECT_FALSE(info.HasLookupThread());
  for (int tries = 0; g_waiting && tries < 1000; ++tries) Sleep(10);
  EXPECT_TRUE(g_saw_cancel) << "the source sees the cancel between its waits";
  Sleep(50);  // its delivery, refused, has happened by now
  EXPECT_EQ(g_done_calls, 0);
  ExpectEmpty(info);
}

TEST(DiscMetadata, DestroyWhileTheLookupWaits) {
  auto* info = new TDiscMetadata("c", "v");
  info->SetUseCDDB(true);
  info->SetOnLookupDone(CountDone);
  g_done_calls = 0;
  StartWaitingLookup(*info);
  delete info;
  for (int tries = 0; g_waiting && tries < 1000; ++tries) Sleep(10);
  EXPECT_TRUE(g_saw_cancel);
  Sleep(50);
  EXPECT_EQ(g_done_calls, 0);
}

TEST(DiscMetadata, ACurrentResultArrivesWhole) {
  TDiscMetadata info("c", "v");
  info.SetUseCDDB(true);
  info.SetOnLookupDone(CountDone);
  g_done_calls = 0;
  StartWaitingLookup(info);
  std::shared_ptr<const TDiscRecord> before = info.Record(TwoTracks());
  g_release = true;
  WaitForLookupEnd(info);
  EXPECT_EQ(g_done_calls, 1);
  // A reader keeps the record it took: nothing changes under it.
  EXPECT_FALSE(before->Names.Valid);
  EXPECT_EQ(before->Names.Artist, "");
  std::shared_ptr<const TDiscRecord> after = info.Record(TwoTracks());
  EXPECT_TRUE(after->Names.Valid);
  EXPECT_EQ(after->Names.Artist, "New Artist");
  EXPECT_EQ(after->Names.Album, "New Album");
  EXPECT_EQ(after->Names.TrackTitles[2], "New Two");
  EXPECT_EQ(after->Disc.TrackCount, 2) << "the description stays";
  EXPECT_EQ(info.Store()->StateOf(TLookupKind::Names, TwoTracks()), TLookupState::Found);
}

// The user's OK ends a lookup without losing what it had delivered: its
// names are in the record by then, and the names typed go on top of them.
TEST(DiscMetadata, TheUsersNamesGoOnTopOfADeliveredResult) {
  TDiscDescription disc = TwoTracks();
  disc.DiscSerial = 0x7E5701D1;
  ForgetLocalRecord(disc.DiscSerial);
  TDiscMetadata info("c", "v");
  info.SetUseCDDB(true);
  info.SetUseLocalCDDB(true);
  info.LookupWith(disc, {OldNamesAtOnce});
  WaitForLookupEnd(info);
  TUserNames typed;
  typed.Title = "Typed Two";
  ASSERT_TRUE(info.ReplaceNamesFromUser(disc, 2, typed));
  EXPECT_EQ(info.Record(disc)->Names.Artist, "Old Artist");
  EXPECT_EQ(info.Record(disc)->Names.TrackTitles[1], "Old One");
  EXPECT_EQ(info.Record(disc)->Names.TrackTitles[2], "Typed Two");
  EXPECT_EQ(LocalRecord(disc.DiscSerial),
            (std::vector<std::string>{"Artist=Old Artist", "Title=Old Album", "NumTracks=2", "0=Old One", "1=Typed Two"}));
  ForgetLocalRecord(disc.DiscSerial);
}

}  // namespace
