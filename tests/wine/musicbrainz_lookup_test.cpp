// The MusicBrainz lookup through WinHTTP against the stand-in on loopback:
// the answers of the shared response files, the service's rules (one request
// a second, User-Agent), the fault modes and cancellation.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "metadata/musicbrainz_request.h"
#include "metadata/win32/musicbrainz_lookup.h"
#include "win32/musicbrainz_test_server.h"

namespace {

MusicBrainzTestServer g_server;

const char* const kMedium2Id = "VnL0A7ksXznBxvZ94H3Z61EZY3k-";  // nine tracks, medium 2 of 2
const char* const kUnknownId = "AAAAAAAAAAAAAAAAAAAAAAAAAAA-";

TMusicBrainzQuery Query(const std::string& disc_id, unsigned tracks = 9) {
  TMusicBrainzQuery query;
  query.Address = g_server.Address();
  query.DiscId = disc_id;
  query.TrackCount = tracks;
  query.Version = "3.00";
  return query;
}

TMusicBrainzOutcome Lookup(const TMusicBrainzQuery& query, TDiscNames& names) {
  return LookupMusicBrainz(query, [] { return false; }, names);
}

DWORD WINAPI CancelSoon(void* flag) {
  Sleep(300);
  static_cast<std::atomic<bool>*>(flag)->store(true);
  return 0;
}

class MusicBrainzLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(g_server.Port("control"), 0) << "the MusicBrainz stand-in is not running";
    g_server.Control("mode none");
    g_server.Control("clear");
  }
  void TearDown() override {
    // Whatever a case did, the service's rules held.
    std::string stats = g_server.Control("stats");
    EXPECT_NE(stats.find("too-soon=0 bad-agent=0"), std::string::npos) << stats;
  }
  unsigned Requests() {
    std::string stats = g_server.Control("stats");
    size_t at = stats.find("requests=");
    return at == std::string::npos ? 0 : static_cast<unsigned>(std::atoi(stats.c_str() + at + 9));
  }
};

TEST_F(MusicBrainzLookup, NamesFromTheServiceAndNothingForAnUnknownDisc) {
  TDiscNames names;
  ASSERT_EQ(Lookup(Query(kMedium2Id), names), TMusicBrainzOutcome::Named);
  EXPECT_EQ(names.Artist, "Distance");
  EXPECT_EQ(names.Album, "Repercussions");
  EXPECT_EQ(names.TrackTitles[1], "V");
  std::string transcript = g_server.Transcript();
  EXPECT_EQ(transcript, std::string("1 200 /ws/2/discid/") + kMedium2Id +
                            "?inc=artist-credits+recordings&fmt=json " + MusicBrainzUserAgent("3.00") + "\n");

  TDiscNames none;
  EXPECT_EQ(Lookup(Query(kUnknownId), none), TMusicBrainzOutcome::NotFound);
  EXPECT_FALSE(none.Valid);
  EXPECT_EQ(Requests(), 2u);
}

TEST_F(MusicBrainzLookup, FaultModes) {
  struct Case {
    const char* mode;
    TMusicBrainzOutcome outcome;
    unsigned requests;
  };
  const Case cases[] = {
      {"500", TMusicBrainzOutcome::Failed, 1},       {"malformed", TMusicBrainzOutcome::Failed, 1},
      {"oversize", TMusicBrainzOutcome::Failed, 1},  {"close-mid", TMusicBrainzOutcome::Failed, 1},
      {"redirect", TMusicBrainzOutcome::Named, 2},
  };
  for (const Case& c : cases) {
    g_server.Control("clear");
    g_server.Control(std::string("next ") + c.mode);
    TDiscNames names;
    EXPECT_EQ(Lookup(Query(kMedium2Id), names), c.outcome) << c.mode;
    EXPECT_EQ(names.Valid, c.outcome == TMusicBrainzOutcome::Named) << c.mode;
    EXPECT_EQ(Requests(), c.requests) << c.mode;
  }
}

TEST_F(MusicBrainzLookup, RateLimitedAnswerIsRetriedOnceASecondLater) {
  g_server.Control("next 503");
  TDiscNames names;
  EXPECT_EQ(Lookup(Query(kMedium2Id), names), TMusicBrainzOutcome::Named);
  EXPECT_EQ(Requests(), 2u);

  g_server.Control("clear");
  g_server.Control("mode 503");
  EXPECT_EQ(Lookup(Query(kMedium2Id), names), TMusicBrainzOutcome::Failed);
  EXPECT_EQ(Requests(), 2u);
}

TEST_F(MusicBrainzLookup, BackToBackLookupsKeepASecondApart) {
  // The stand-in answers 503 to a request less than a second after the one
  // before; the TearDown check counts them.
  for (int i = 0; i < 3; ++i) {
    TDiscNames names;
    EXPECT_EQ(Lookup(Query(kMedium2Id), names), TMusicBrainzOutcome::Named);
  }
  EXPECT_EQ(Requests(), 3u);
}

TEST_F(MusicBrainzLookup, CancelledWhileTheServiceHangs) {
  g_server.Control("mode hang");
  std::atomic<bool> cancel{false};
  HANDLE canceller = CreateThread(nullptr, 0, CancelSoon, &cancel, 0, nullptr);
  ASSERT_NE(canceller, nullptr);
  DWORD start = GetTickCount();
  TDiscNames names;
  EXPECT_EQ(LookupMusicBrainz(Query(kMedium2Id), [&] { return cancel.load(); }, names),
            TMusicBrainzOutcome::Cancelled);
  // Far below the 30-second receive time-out: the cancellation ended it.
  EXPECT_LT(GetTickCount() - start, 10000u);
  WaitForSingleObject(canceller, INFINITE);
  CloseHandle(canceller);
  g_server.Control("mode none");
}

TEST_F(MusicBrainzLookup, AddressesThatCannotBeUsed) {
  for (const char* address : {"", "ftp://127.0.0.1", "http://127.0.0.1:0"}) {
    TMusicBrainzQuery query = Query(kMedium2Id);
    query.Address = address;
    TDiscNames names;
    EXPECT_EQ(Lookup(query, names), TMusicBrainzOutcome::Failed) << address;
  }
  EXPECT_EQ(Requests(), 0u);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!g_server.Start()) {
    std::fprintf(stderr, "the MusicBrainz stand-in did not start\n");
    return 1;
  }
  int result = RUN_ALL_TESTS();
  g_server.Stop();
  return result;
}
