// The store of what is known about the disc and its gate, alone and with
// threads at it at once: built with ThreadSanitizer, which fails the run on
// any data race, besides the checks below.
#include "metadata/disc_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TDiscDescription DiscOf(uint32_t serial) {
  TDiscDescription disc;
  disc.DiscSerial = serial;
  disc.TrackCount = 1;
  disc.TrackOffsets[1] = 0;
  disc.DiscLength = 100;
  return disc;
}

std::string ArtistOf(uint32_t serial) { return "Artist " + std::to_string(serial); }

// The result a lookup started for disc would deliver.
TLookupResult NamesFor(const TDiscDescription& disc) {
  return [serial = disc.DiscSerial](TDiscRecord& record) {
    record.Names.Artist = ArtistOf(serial);
    record.Names.Valid = true;
  };
}

TEST(DiscStore, OnlyTheCurrentLookupOfTheDescribedDiscDelivers) {
  auto store = TDiscStore::Make();
  const TDiscDescription one = DiscOf(1), two = DiscOf(2);
  EXPECT_TRUE(store->BeginLookup(TLookupKind::Names, one).IsCancelled()) << "no disc described";
  ASSERT_TRUE(store->Describe(one));
  EXPECT_FALSE(store->Describe(one)) << "the same disc again changes nothing";

  struct Case {
    const char* what;
    void (*cancel)(TDiscStore& store, const TDiscDescription& other);
    bool delivers;
  } cases[] = {
      {"current", [](TDiscStore&, const TDiscDescription&) {}, true},
      {"cancelled", [](TDiscStore& s, const TDiscDescription&) { s.CancelLookup(TLookupKind::Names); }, false},
      {"a newer lookup", [](TDiscStore& s, const TDiscDescription&) {
         s.BeginLookup(TLookupKind::Names, s.Record()->Disc);
       }, false},
      {"cleared", [](TDiscStore& s, const TDiscDescription&) { s.Clear(); }, false},
      {"another disc", [](TDiscStore& s, const TDiscDescription& other) { s.Describe(other); }, false},
  };
  for (const Case& c : cases) {
    store->Clear();
    store->Describe(one);
    TLookupTicket ticket = store->BeginLookup(TLookupKind::Names, one);
    EXPECT_EQ(store->StateOf(TLookupKind::Names), TLookupState::Running) << c.what;
    c.cancel(*store, two);
    int ran = 0;
    EXPECT_EQ(ticket.Deliver(NamesFor(one), [&ran](bool) { ++ran; }), c.delivers) << c.what;
    EXPECT_EQ(ran, c.delivers ? 1 : 0) << c.what;
    EXPECT_EQ(store->Record()->Names.Valid, c.delivers) << c.what;
    EXPECT_EQ(ticket.IsCancelled(), !c.delivers) << c.what;
    // Once per lookup: a second delivery and a late Finish change nothing.
    EXPECT_FALSE(ticket.Deliver(NamesFor(two))) << c.what;
    store->Finish(ticket);
    EXPECT_EQ(store->StateOf(ticket), c.delivers ? TLookupState::Found : TLookupState::None) << c.what;
    if (c.delivers) EXPECT_EQ(store->Record()->Names.Artist, ArtistOf(1));
  }
}

TEST(DiscStore, ALookupThatEndsWithoutAResultIsNotFound) {
  auto store = TDiscStore::Make();
  store->Describe(DiscOf(1));
  TLookupTicket silent = store->BeginLookup(TLookupKind::Names, DiscOf(1));
  store->Finish(silent);
  EXPECT_EQ(store->StateOf(silent), TLookupState::NotFound);
  TLookupTicket empty = store->BeginLookup(TLookupKind::Names, DiscOf(1));
  EXPECT_TRUE(empty.Deliver(nullptr)) << "reached its server, named nothing";
  EXPECT_EQ(store->StateOf(empty), TLookupState::NotFound);
  EXPECT_FALSE(store->Record()->Names.Valid);
}

TEST(DiscStore, AChangeReachesOnlyTheDiscItWasMadeFor) {
  auto store = TDiscStore::Make();
  store->Describe(DiscOf(1));
  std::shared_ptr<const TDiscRecord> kept = store->Record();
  EXPECT_FALSE(store->Change(DiscOf(2), NamesFor(DiscOf(2))));
  EXPECT_TRUE(store->Change(DiscOf(1), NamesFor(DiscOf(1))));
  EXPECT_EQ(store->Record()->Names.Artist, ArtistOf(1));
  EXPECT_FALSE(kept->Names.Valid) << "a reader's record never changes under it";
}

// The host's thread swaps discs while readers take records and lookups
// deliver for the disc they were started for: every record a reader sees
// holds no names or its own disc's, and an action runs only for a delivery
// that took effect.
TEST(DiscStore, ReadersAndLookupsWhileTheDiscChanges) {
  auto store = TDiscStore::Make();
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0}, delivered{0}, actions{0};
  std::vector<std::thread> threads;
  for (int r = 0; r < 3; ++r) {
    threads.emplace_back([&] {
      while (!stop) {
        std::shared_ptr<const TDiscRecord> record = store->Record();
        if (record->Names.Valid && record->Names.Artist != ArtistOf(record->Disc.DiscSerial)) ++wrong;
      }
    });
  }
  for (int l = 0; l < 2; ++l) {
    threads.emplace_back([&] {
      while (!stop) {
        const TDiscDescription disc = store->Record()->Disc;
        TLookupTicket ticket = store->BeginLookup(TLookupKind::Names, disc);
        std::this_thread::yield();
        if (ticket.Deliver(NamesFor(disc), [&actions](bool) { ++actions; })) ++delivered;
        store->Finish(ticket);
      }
    });
  }
  for (uint32_t serial = 1; serial <= 20000; ++serial) {
    store->Describe(DiscOf(serial % 7 + 1));
    if (serial % 100 == 0) store->Clear();
    if (serial % 50 == 0) store->SetKeepLocalRecords(serial % 100 == 0);
  }
  stop = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(actions, delivered);
}

}  // namespace
