// The store of what is known about discs and its gate, alone and with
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

// Fills the store with other discs, asked about after disc, until disc's
// record is the one asked about least recently.
void DescribeOthers(TDiscStore& store, size_t count) {
  for (uint32_t serial = 100; serial < 100 + count; ++serial) store.Describe(DiscOf(serial));
}

TEST(DiscStore, OnlyTheCurrentLookupOfItsDiscDelivers) {
  auto store = TDiscStore::Make();
  const TDiscDescription one = DiscOf(1), two = DiscOf(2);
  EXPECT_TRUE(store->BeginLookup(TLookupKind::Names, one).IsCancelled()) << "no record of the disc";
  ASSERT_TRUE(store->Describe(one));
  EXPECT_FALSE(store->Describe(one)) << "the same disc again changes nothing";

  struct Case {
    const char* what;
    void (*cancel)(TDiscStore& store, const TDiscDescription& one, const TDiscDescription& two);
    bool delivers;
  } cases[] = {
      {"current", [](TDiscStore&, const TDiscDescription&, const TDiscDescription&) {}, true},
      {"another disc described", [](TDiscStore& s, const TDiscDescription&, const TDiscDescription& two) {
         s.Describe(two);
       }, true},
      {"another disc's lookup cancelled", [](TDiscStore& s, const TDiscDescription&, const TDiscDescription& two) {
         s.Describe(two);
         s.BeginLookup(TLookupKind::Names, two);
         s.CancelLookup(TLookupKind::Names, two);
       }, true},
      {"its cover's lookup started", [](TDiscStore& s, const TDiscDescription& one, const TDiscDescription&) {
         s.BeginLookup(TLookupKind::Cover, one);
       }, true},
      {"cancelled", [](TDiscStore& s, const TDiscDescription& one, const TDiscDescription&) {
         s.CancelLookup(TLookupKind::Names, one);
       }, false},
      {"a newer lookup", [](TDiscStore& s, const TDiscDescription& one, const TDiscDescription&) {
         s.BeginLookup(TLookupKind::Names, one);
       }, false},
      {"cleared", [](TDiscStore& s, const TDiscDescription&, const TDiscDescription&) { s.Clear(); }, false},
      {"its record dropped for others", [](TDiscStore& s, const TDiscDescription&, const TDiscDescription&) {
         DescribeOthers(s, kKeptRecords);
       }, false},
  };
  for (const Case& c : cases) {
    store->Clear();
    store->Describe(one);
    TLookupTicket ticket = store->BeginLookup(TLookupKind::Names, one);
    EXPECT_EQ(store->StateOf(TLookupKind::Names, one), TLookupState::Running) << c.what;
    c.cancel(*store, one, two);
    int ran = 0;
    EXPECT_EQ(ticket.Deliver(NamesFor(one), [&ran](bool) { ++ran; }), c.delivers) << c.what;
    EXPECT_EQ(ran, c.delivers ? 1 : 0) << c.what;
    EXPECT_EQ(store->Record(one)->Names.Valid, c.delivers) << c.what;
    EXPECT_FALSE(store->Record(two)->Names.Valid) << c.what << ": only the disc it was started for";
    EXPECT_EQ(ticket.IsCancelled(), !c.delivers) << c.what;
    // Once per lookup: a second delivery and a late Finish change nothing.
    EXPECT_FALSE(ticket.Deliver(NamesFor(two))) << c.what;
    store->Finish(ticket);
    EXPECT_EQ(store->StateOf(ticket), c.delivers ? TLookupState::Found : TLookupState::None) << c.what;
    if (c.delivers) EXPECT_EQ(store->Record(one)->Names.Artist, ArtistOf(1));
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
  EXPECT_FALSE(store->Record(DiscOf(1))->Names.Valid);
}

TEST(DiscStore, AChangeReachesOnlyTheDiscItWasMadeFor) {
  auto store = TDiscStore::Make();
  store->Describe(DiscOf(1));
  std::shared_ptr<const TDiscRecord> kept = store->Record(DiscOf(1));
  EXPECT_FALSE(store->Change(DiscOf(2), NamesFor(DiscOf(2)))) << "no record of the disc";
  EXPECT_TRUE(store->Change(DiscOf(1), NamesFor(DiscOf(1))));
  EXPECT_EQ(store->Record(DiscOf(1))->Names.Artist, ArtistOf(1));
  EXPECT_FALSE(kept->Names.Valid) << "a reader's record never changes under it";
  EXPECT_EQ(store->Record(DiscOf(2))->Disc.TrackCount, 0) << "an empty record for a disc not kept";
}

// Two drives' discs, or one swapped out and back: each keeps its names, up
// to the bound, past which the disc asked about least recently goes first.
TEST(DiscStore, TheDiscsAskedAboutLastKeepTheirRecords) {
  auto store = TDiscStore::Make();
  for (uint32_t serial : {1, 2}) {
    store->Describe(DiscOf(serial));
    ASSERT_TRUE(store->BeginLookup(TLookupKind::Names, DiscOf(serial)).Deliver(NamesFor(DiscOf(serial))));
  }
  // Disc 1 is asked about again, so disc 2 is the one asked about least recently.
  EXPECT_EQ(store->Record(DiscOf(1))->Names.Artist, ArtistOf(1));
  TLookupTicket running = store->BeginLookup(TLookupKind::Cover, DiscOf(2));
  DescribeOthers(*store, kKeptRecords - 2);
  EXPECT_TRUE(store->Describes(DiscOf(1)));
  EXPECT_EQ(store->Record(DiscOf(2))->Names.Artist, ArtistOf(2)) << "at the bound, nothing dropped yet";
  EXPECT_EQ(store->Record(DiscOf(1))->Names.Artist, ArtistOf(1));
  store->Describe(DiscOf(99));  // one past the bound: the oldest ask is disc 100's now
  EXPECT_TRUE(store->Describes(DiscOf(1)));
  EXPECT_TRUE(store->Describes(DiscOf(2)));
  EXPECT_FALSE(store->Describes(DiscOf(100)));
  DescribeOthers(*store, kKeptRecords);
  EXPECT_FALSE(store->Describes(DiscOf(2)));
  EXPECT_TRUE(running.IsCancelled()) << "a dropped disc's lookup ends with it";
  EXPECT_FALSE(running.Deliver([](TDiscRecord& r) { ++r.CoverChanges; }));
  EXPECT_FALSE(store->AnyRunning(TLookupKind::Cover));
}

// Threads describe discs, more than the store keeps, while readers take
// records and lookups deliver for the disc they were started for: every
// record a reader sees holds no names or its own disc's, and an action runs
// only for a delivery that took effect.
TEST(DiscStore, ReadersAndLookupsWhileDiscsComeAndGo) {
  auto store = TDiscStore::Make();
  constexpr uint32_t kDiscs = kKeptRecords + 3;
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0}, delivered{0}, actions{0};
  std::vector<std::thread> threads;
  for (int r = 0; r < 3; ++r) {
    threads.emplace_back([&, r] {
      for (uint32_t n = r; !stop; ++n) {
        const TDiscDescription disc = DiscOf(n % kDiscs + 1);
        std::shared_ptr<const TDiscRecord> record = store->Record(disc);
        if (record->Disc.TrackCount != 0 && record->Disc != disc) ++wrong;
        if (record->Names.Valid && record->Names.Artist != ArtistOf(disc.DiscSerial)) ++wrong;
      }
    });
  }
  for (int l = 0; l < 2; ++l) {
    threads.emplace_back([&, l] {
      for (uint32_t n = l; !stop; ++n) {
        const TDiscDescription disc = DiscOf(n % kDiscs + 1);
        TLookupTicket ticket = store->BeginLookup(TLookupKind::Names, disc);
        std::this_thread::yield();
        if (ticket.Deliver(NamesFor(disc), [&actions](bool) { ++actions; })) ++delivered;
        store->Finish(ticket);
      }
    });
  }
  for (uint32_t serial = 1; serial <= 20000; ++serial) {
    store->Describe(DiscOf(serial % kDiscs + 1));
    if (serial % 500 == 0) store->Clear();
    if (serial % 50 == 0) store->SetKeepLocalRecords(serial % 100 == 0);
  }
  stop = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(actions, delivered);
}

}  // namespace
