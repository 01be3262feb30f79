// Names from MusicBrainz against the stand-in on loopback: the WinHTTP
// lookup with the shared response files, the service's rules (one request a
// second, User-Agent), the fault modes and cancellation; then the shipped
// plug-in naming discs from it, storing them in cdplayer.ini, and cancelling
// a lookup that hangs on a new disc, on Clear and on Quit with FreeLibrary.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/version.h"
#include "common/win32/ansi_text.h"
#include "disc_model.h"
#include "metadata/cddb/disc_id.h"
#include "metadata/lookup_limits.h"
#include "metadata/musicbrainz/musicbrainz_request.h"
#include "metadata/win32/disc_metadata.h"
#include "metadata/musicbrainz/win32/musicbrainz_lookup.h"
#include "shared_data.h"
#include "win32/cddb_test_server.h"
#include "win32/local_disc_db.h"
#include "win32/musicbrainz_test_server.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy.h"

namespace {

// One server serves the whole program: main starts it before the first case and stops it after the
// last. Its mode and its record of requests therefore outlive a case, which is why SetUp resets
// both and why cases read what the service saw through Control, Requests and Transcript.
MusicBrainzTestServer g_server;

const char* const kMedium2Id = "VnL0A7ksXznBxvZ94H3Z61EZY3k-";  // nine tracks, medium 2 of 2
// Shaped like a real id, so the request does go out and the refusal is the service's own. The
// fault modes that spoil any answer use it too.
const char* const kUnknownId = "AAAAAAAAAAAAAAAAAAAAAAAAAAA-";

// The default of nine tracks fits kMedium2Id. The version comes back in the User-Agent that the
// transcript check expects, so the two must change together.
TMusicBrainzQuery Query(const std::string& disc_id, unsigned tracks = 9) {
  TMusicBrainzQuery query;
  query.Address = g_server.Address();
  query.DiscId = disc_id;
  query.TrackCount = tracks;
  query.Version = "3.00";
  return query;
}

// The best candidate's names.
TMusicBrainzOutcome Lookup(const TMusicBrainzQuery& query, TDiscNames& names) {
  TReleaseCandidates candidates;
  TMusicBrainzOutcome outcome = LookupMusicBrainz(query, [] { return false; }, candidates);
  if (outcome == TMusicBrainzOutcome::Named) names = candidates.front().Names;
  return outcome;
}

// Thread procedure. The 300 ms let the lookup get as far as waiting for its answer before the flag
// goes up. The flag belongs to the caller, who must wait for this thread before the flag goes out
// of scope.
DWORD WINAPI CancelSoon(void* flag) {
  Sleep(300);
  static_cast<std::atomic<bool>*>(flag)->store(true);
  return 0;
}

class MusicBrainzLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the case's body, though TearDown still runs.
    ASSERT_NE(g_server.Port("control"), 0) << "the MusicBrainz stand-in is not running";
    g_server.Control("mode none");
    g_server.Control("clear");
  }
  void TearDown() override {
    // Whatever a case did, the service's rules held.
    std::string stats = g_server.Control("stats");
    // One search covers both counters: a text with "too-soon=1 bad-agent=0" does not contain the
    // pair, so either counter above zero fails the case.
    EXPECT_NE(stats.find("too-soon=0 bad-agent=0"), std::string::npos) << stats;
  }
  unsigned Requests() {
    std::string stats = g_server.Control("stats");
    size_t at = stats.find("requests=");
    // "requests=" is nine characters long, so at + 9 is the first digit, and atoi stops at the
    // first character that is no digit: "requests=2 " gives 2. Without the field the result is 0,
    // which a polling caller takes as "not yet".
    return at == std::string::npos ? 0 : static_cast<unsigned>(std::atoi(stats.c_str() + at + 9));
  }
};

TEST_F(MusicBrainzLookup, NamesFromTheServiceAndNothingForAnUnknownDisc) {
  if (SharedDataDir().empty()) GTEST_SKIP() << "shared data absent";
  TDiscNames names;
  ASSERT_EQ(Lookup(Query(kMedium2Id), names), TMusicBrainzOutcome::Named);
  EXPECT_EQ(names.Artist, "Distance");
  EXPECT_EQ(names.Album, "Repercussions");
  EXPECT_EQ(names.TrackTitles[1], "V");
  std::string transcript = g_server.Transcript();
  EXPECT_EQ(transcript, std::string("1 200 /ws/2/discid/") + kMedium2Id +
                            "?inc=artist-credits+recordings&fmt=json " + MusicBrainzUserAgent("3.00", kProjectAddress, "") + "\n");

  TDiscNames none;
  EXPECT_EQ(Lookup(Query(kUnknownId), none), TMusicBrainzOutcome::NotFound);
  EXPECT_FALSE(none.Valid);
  EXPECT_EQ(Requests(), 2u);
}

// The first three break any answer, so they need no answer of the shared
// data; the last two need a disc the service knows.
TEST_F(MusicBrainzLookup, FaultModes) {
  struct Case {
    const char* mode;
    const char* disc_id;
    TMusicBrainzOutcome outcome;
    unsigned requests;
  };
  const Case cases[] = {
      {"500", kUnknownId, TMusicBrainzOutcome::Failed, 1},
      {"malformed", kUnknownId, TMusicBrainzOutcome::Failed, 1},
      {"oversize", kUnknownId, TMusicBrainzOutcome::Failed, 1},
      {"close-mid", kMedium2Id, TMusicBrainzOutcome::Failed, 1},
      {"redirect", kMedium2Id, TMusicBrainzOutcome::Named, 2},
  };
  for (const Case& c : cases) {
    // This compares pointers, not text: it works because the table holds the constant itself. A
    // row with the same id written out as a literal would not be skipped when the shared data is
    // absent.
    if (c.disc_id == kMedium2Id && SharedDataDir().empty()) continue;
    g_server.Control("clear");
    // "next" arms the fault for a single request, "mode" keeps it until changed. The redirect
    // needs the single form, as the request that follows it must get the normal answer.
    g_server.Control(std::string("next ") + c.mode);
    TDiscNames names;
    EXPECT_EQ(Lookup(Query(c.disc_id), names), c.outcome) << c.mode;
    // Names must be valid exactly when the outcome is Named: an answer cut off in the middle may
    // not leave half its titles behind as a result.
    EXPECT_EQ(names.Valid, c.outcome == TMusicBrainzOutcome::Named) << c.mode;
    EXPECT_EQ(Requests(), c.requests) << c.mode;
  }
}

TEST_F(MusicBrainzLookup, RateLimitedAnswerIsRetriedOnceASecondLater) {
  if (SharedDataDir().empty()) GTEST_SKIP() << "shared data absent";
  // Only the first request is refused, so the retry gets the real answer: two requests and Named.
  // The check in TearDown shows that the retry kept its distance.
  g_server.Control("next 503");
  TDiscNames names;
  EXPECT_EQ(Lookup(Query(kMedium2Id), names), TMusicBrainzOutcome::Named);
  EXPECT_EQ(Requests(), 2u);

  g_server.Control("clear");
  g_server.Control("mode 503");
  // With each request refused the lookup gives up after the one retry, again two requests. names
  // still holds the result of the first lookup, so only the outcome counts here.
  EXPECT_EQ(Lookup(Query(kMedium2Id), names), TMusicBrainzOutcome::Failed);
  EXPECT_EQ(Requests(), 2u);
}

TEST_F(MusicBrainzLookup, BackToBackLookupsKeepASecondApart) {
  if (SharedDataDir().empty()) GTEST_SKIP() << "shared data absent";
  // The stand-in answers 503 to a request less than a second after the one
  // before; the TearDown check counts them.
  for (int i = 0; i < 3; ++i) {
    TDiscNames names;
    EXPECT_EQ(Lookup(Query(kMedium2Id), names), TMusicBrainzOutcome::Named);
  }
  // Three lookups, three requests: one sent too soon would be answered 503 and retried, which
  // would make a fourth.
  EXPECT_EQ(Requests(), 3u);
}

TEST_F(MusicBrainzLookup, CancelledWhileTheServiceHangs) {
  g_server.Control("mode hang");
  std::atomic<bool> cancel{false};
  HANDLE canceller = CreateThread(nullptr, 0, CancelSoon, &cancel, 0, nullptr);
  ASSERT_NE(canceller, nullptr);
  DWORD start = GetTickCount();
  TReleaseCandidates candidates;
  EXPECT_EQ(LookupMusicBrainz(Query(kMedium2Id), [&] { return cancel.load(); }, candidates),
            TMusicBrainzOutcome::Cancelled);
  // Far below the 30-second receive time-out: the cancellation ended it.
  EXPECT_LT(GetTickCount() - start, 10000u);
  WaitForSingleObject(canceller, INFINITE);
  CloseHandle(canceller);
  g_server.Control("mode none");
}

TEST_F(MusicBrainzLookup, TheProxySettingCarriesTheRequest) {
  if (SharedDataDir().empty()) GTEST_SKIP() << "shared data absent";
  TMusicBrainzQuery query = Query(kMedium2Id);
  query.Address = "http://musicbrainz.invalid";
  query.UseProxy = true;
  query.ProxyAddress = "127.0.0.1:" + std::to_string(g_server.Port("http"));
  TDiscNames names;
  EXPECT_EQ(Lookup(query, names), TMusicBrainzOutcome::Named);
  EXPECT_EQ(names.Artist, "Distance");
  // The proxy is sent the service's URL (the port may be spelt out).
  std::string transcript = g_server.Transcript();
  // rfind with position 0 looks at the start only, so this is a prefix test: a proxy request
  // carries the full URL where a direct one carries just the path.
  EXPECT_EQ(transcript.rfind("1 200 http://musicbrainz.invalid", 0), 0u) << transcript;
  EXPECT_NE(transcript.find(std::string("/ws/2/discid/") + kMedium2Id + "?"), std::string::npos) << transcript;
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

// Shorter than the 30-second receive time-out, so a lookup thread that merely sat the time-out out
// would still fail the wait for the module.
constexpr DWORD kLookupWaitMs = 20000;

// A disc of the shared vectors, whose MusicBrainz id is the one in the name
// of a response file.
DiscModel VectorDisc(const std::string& disc_id, uint32_t serial) {
  std::string text;
  // A missing file gives an empty model and no failure of its own, so callers skip first or assert
  // that the disc has tracks.
  if (!ReadSharedFile("musicbrainz/discid_vectors.json", text)) return DiscModel{};
  nlohmann::json vectors = nlohmann::json::parse(text);
  for (const auto& v : vectors["vectors"]) {
    if (v["musicbrainz_discid"].get<std::string>() != disc_id) continue;
    std::optional<DiscModel> disc = MakeDiscFromOffsets(v["track_offsets"].get<std::vector<uint32_t>>(),
                                                        v["leadout_offset"].get<uint32_t>(), serial);
    if (disc) return *disc;
    // ADD_FAILURE does not leave the function: the loop goes on and normally ends in the empty
    // model below.
    ADD_FAILURE() << "vector " << disc_id << " is no disc: " << v.dump().substr(0, 200);
  }
  ADD_FAILURE() << "no vector " << disc_id << " in " << text.size() << " bytes";
  return DiscModel{};
}

// The disc the stand-in serves the release file for: three tracks.
DiscModel ReleaseFileDisc(uint32_t serial) {
  // Start offsets and lead-out in sectors, the first track at the usual 150: the tracks last
  // 19850, 20000 and 20000 sectors. Offsets that make no disc would give an empty model.
  return MakeDiscFromOffsets({150, 20000, 40000}, 60000, serial).value_or(DiscModel{});
}

// Expected titles pass through the conversion to ANSI text at run time, because what the
// characters become depends on the code page of the system the test runs on.
std::string Ansi(const char* utf8) { return ToAnsiText(utf8, TSourceCharset::Utf8, 254); }

// Adds plug-in sessions to the fixture and keeps cdplayer.ini free of the test discs. A case calls
// Use for each disc, then NewSession, InsertDisc and Start.
class MusicBrainzNames : public MusicBrainzLookup {
 protected:
  // Call it before the session starts: a record left by an earlier run would name the disc without
  // any request. The serial is kept so that TearDown can remove what the case stored.
  void Use(uint32_t serial) {
    serials_.push_back(serial);
    ForgetLocalRecord(serial);
  }
  void TearDown() override {
    // The session goes first. A lookup still running could otherwise store its record after the
    // loop below had removed it.
    EndSession();
    for (uint32_t serial : serials_) ForgetLocalRecord(serial);
    MusicBrainzLookup::TearDown();
  }
  SettingsList Settings() const {
    return {{"UseMusicBrainz", "1"}, {"UseLocalCDDB", "1"}, {"MusicBrainzAddress", g_server.Address()}};
  }
  // Ends the previous session, including the wait for its module to go, so two runs never share a
  // loaded plug-in. The reference is good until the next NewSession or EndSession.
  PluginSession& NewSession() {
    EndSession();
    session_ = std::make_unique<PluginSession>();
    return *session_;
  }
  void EndSession() {
    // Makes a second call harmless, as when a case ended its session itself and TearDown comes
    // after it.
    if (!session_) return;
    if (session_->host) {
      EXPECT_TRUE(session_->host->Violations().empty());
    }
    EXPECT_TRUE(session_->bench.MessageBoxes().empty()) << "MusicBrainz failures are silent";
    session_->Unload();
    session_.reset();
    // Checked after the session is gone: from then on only a lookup thread's own hold could keep
    // the module loaded.
    EXPECT_TRUE(PluginSession::WaitForModuleGone(kLookupWaitMs)) << "a lookup thread kept the module";
  }
  // Waits until the stand-in has seen n requests.
  bool WaitForRequests(unsigned n) {
    // The count starts at the last "clear", so n covers all sessions since then. The bound adds up
    // the sleeps only; the control calls come on top.
    for (DWORD waited = 0; waited < kLookupWaitMs; waited += 10) {
      if (Requests() >= n) return true;
      Sleep(10);
    }
    return false;
  }

  std::unique_ptr<PluginSession> session_;
  std::vector<uint32_t> serials_;
};

TEST_F(MusicBrainzNames, EachAnswerNamesTheDiscAndIsStoredForTheNextRun) {
  if (SharedDataDir().empty()) GTEST_SKIP() << "shared data absent";
  struct Case {
    const char* what;
    DiscModel disc;
    std::string track1, track3;  // as the title template "%1 - %2" makes them
    unsigned stored_tracks;
  };
  const Case cases[] = {
      {"second medium of a set", VectorDisc(kMedium2Id, 0x3B000001), "Distance - V", "Distance - Misfit", 9},
      {"two releases, non-Latin titles", VectorDisc("W01Qvrvwkaz2Cm.IQm55_RHoRxs-", 0x3B000002),
       Ansi("7人祭 - サマーれげぇ!レインボー"), Ansi("7人祭 - サマーれげぇ!レインボー (instrumental)"), 3},
      // The release is m-flo's; tracks 1 and 3 are credited to others.
      {"credit with a join phrase", ReleaseFileDisc(0x3B000003), Ansi("m-flo♥BoA - the Love Bug"),
       "BAGDAD CAFE THE trench town - the Love Bug (cover)", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.disc.tracks.empty());
    Use(c.disc.volume_serial);
    g_server.Control("clear");
    PluginSession& session = NewSession();
    session.drive.InsertDisc(c.disc);
    ASSERT_TRUE(session.Start(Settings()));
    EXPECT_EQ(session.Title("D:\\Track01.cda"), "CD Track 1") << "the host's thread does not wait";
    ASSERT_TRUE(session.WaitForTitleUpdates(1, kLookupWaitMs));
    EXPECT_EQ(session.Title("D:\\Track01.cda"), c.track1);
    EXPECT_EQ(session.Title("D:\\Track03.cda"), c.track3);
    EXPECT_EQ(LocalRecord(c.disc.volume_serial).size(), 3 + c.stored_tracks);

    PluginSession& next_run = NewSession();
    next_run.drive.InsertDisc(c.disc);
    ASSERT_TRUE(next_run.Start(Settings()));
    EXPECT_EQ(next_run.Title("D:\\Track01.cda"), c.track1) << "from cdplayer.ini at once";
    Sleep(300);
    EXPECT_EQ(Requests(), 1u) << "the next run needs no request";
  }
}

// The service searches an id it does not know by the TOC the request carries;
// a disc no release fits stays unnamed.
TEST_F(MusicBrainzNames, AnUnknownDiscStaysUnnamedWithoutAMessage) {
  DiscModel disc = MakeAudioDisc({4000, 4100, 4200}, 0x3B000010);
  Use(disc.volume_serial);
  PluginSession& session = NewSession();
  session.drive.InsertDisc(disc);
  ASSERT_TRUE(session.Start(Settings()));
  session.Title("D:\\Track01.cda");
  ASSERT_TRUE(WaitForRequests(1));
  session.WaitForTitleUpdates(1, kLookupWaitMs);
  EXPECT_EQ(session.Title("D:\\Track01.cda"), "CD Track 1");
  EXPECT_TRUE(LocalRecord(disc.volume_serial).empty());
  std::string transcript = g_server.Transcript();
  EXPECT_NE(transcript.find("&toc=1+3+"), std::string::npos) << transcript;
  EXPECT_EQ(transcript.rfind("1 200 ", 0), 0u) << "an empty release list: " << transcript;
}

// Medium 1 of "Repercussions" (a set of two nine-track CDs) with every track
// a second longer: the service does not know the disc's id, and both media
// have its nine tracks, so the lengths choose.
TEST_F(MusicBrainzNames, ADiscKnownOnlyByItsTocIsNamedFromTheClosestMedium) {
  if (SharedDataDir().empty()) GTEST_SKIP() << "shared data absent";
  std::optional<DiscModel> disc = MakeDiscFromOffsets(
      {150, 23378, 49000, 73530, 99115, 125723, 147998, 172750, 195009}, 215812, 0x3B000011);
  ASSERT_TRUE(disc);
  Use(disc->volume_serial);
  PluginSession& session = NewSession();
  session.drive.InsertDisc(*disc);
  ASSERT_TRUE(session.Start(Settings()));
  session.Title("D:\\Track01.cda");
  ASSERT_TRUE(session.WaitForTitleUpdates(1, kLookupWaitMs));
  EXPECT_EQ(session.Title("D:\\Track01.cda"), "Distance - Magnesium");
  EXPECT_EQ(LocalRecord(disc->volume_serial).size(), 3u + 9u) << "stored like any names";
  std::string transcript = g_server.Transcript();
  EXPECT_NE(transcript.find("&toc=1+9+215812+150+23378+49000+73530+99115+125723+147998+172750+195009&fmt=json"),
            std::string::npos)
      << transcript;
  EXPECT_EQ(Requests(), 1u);
}

TEST_F(MusicBrainzNames, ANewDiscCancelsALookupThatHangs) {
  if (SharedDataDir().empty()) GTEST_SKIP() << "shared data absent";
  DiscModel first = VectorDisc(kMedium2Id, 0x3B000020);
  DiscModel second = ReleaseFileDisc(0x3B000021);
  Use(first.volume_serial);
  Use(second.volume_serial);
  g_server.Control("next hang");
  PluginSession& session = NewSession();
  session.drive.InsertDisc(first);
  ASSERT_TRUE(session.Start(Settings()));
  session.Title("D:\\Track01.cda");
  ASSERT_TRUE(WaitForRequests(1)) << "the first lookup waits on the service";
  session.drive.InsertDisc(second);
  EXPECT_EQ(session.Title("D:\\Track01.cda"), "CD Track 1");
  ASSERT_TRUE(session.WaitForTitleUpdates(1, kLookupWaitMs));
  EXPECT_EQ(session.Title("D:\\Track01.cda"), Ansi("m-flo♥BoA - the Love Bug"));
  Sleep(300);
  EXPECT_EQ(session.TitleUpdates(), 1u) << "only the second lookup asks for titles";
  EXPECT_TRUE(LocalRecord(first.volume_serial).empty());
  EXPECT_EQ(Requests(), 2u);
}

// Quit and unload while the service hangs, and while a read waits for the
// rest of a slow body: the module goes at once, and what comes late, which
// WinHTTP still writes, lands in a buffer that is still the request's: the
// heap stays whole. The service does so whatever the disc.
TEST_F(MusicBrainzNames, QuitAndUnloadWhileTheServiceHangsOrSendsTooSlowly) {
  const struct {
    const char* mode;
    uint32_t serial;
  } cases[] = {{"hang", 0x3B000030}, {"slow-body", 0x3B000053}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    DiscModel disc = MakeAudioDisc({4000, 4100, 4200}, c.serial);
    Use(disc.volume_serial);
    g_server.Control(std::string("mode ") + c.mode);
    PluginSession& session = NewSession();
    session.drive.InsertDisc(disc);
    ASSERT_TRUE(session.Start(Settings()));
    session.Title("D:\\Track01.cda");
    ASSERT_TRUE(WaitForRequests(1));
    Sleep(500);  // a slow body's head and first half are in: a read waits for the rest
    session.Quit();
    session.Unload();
    EXPECT_TRUE(PluginSession::WaitForModuleGone(kLookupWaitMs)) << "the lookup ended without the service";
    g_server.Control("release");
    Sleep(500);  // WinHTTP takes what comes late
    EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, nullptr));
    EXPECT_EQ(session.TitleUpdates(), 0u);
    EXPECT_TRUE(LocalRecord(disc.volume_serial).empty());
    g_server.Control("mode none");
    EndSession();
    Sleep(kMinRequestSpacingMs);  // a new module spaces its requests afresh; the stand-in's rule holds across them
  }
}

// With the CDDB server on as well, MusicBrainz is asked first: a disc it names
// costs the CDDB server nothing, and one it does not know (404) is named by
// the server.
TEST_F(MusicBrainzNames, IsAskedBeforeTheCddbServerWhichNamesWhatItDoesNotKnow) {
  if (SharedDataDir().empty()) GTEST_SKIP() << "shared data absent";
  CddbTestServer cddb;
  ASSERT_TRUE(cddb.Start());
  struct Case {
    const char* what;
    DiscModel disc;
    std::string track1;
    bool cddb_asked;
  };
  const Case cases[] = {
      {"known to MusicBrainz", ReleaseFileDisc(0x3B000050), Ansi("m-flo♥BoA - the Love Bug"), false},
      // The demo disc, which the CDDB test server knows as misc 23009605.
      {"known to the CDDB server only", MakeAudioDisc({1500, 1875, 2250, 2625, 3000}, 0x3B000051),
       "Vantrel Demo Ensemble - A440 Sine", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Use(c.disc.volume_serial);
    g_server.Control("clear");
    cddb.Control("clear");
    PluginSession& session = NewSession();
    session.drive.InsertDisc(c.disc);
    SettingsList settings = Settings();
    settings.push_back({"UseCDDB", "1"});
    settings.push_back({"Protocol", "0"});
    settings.push_back({"CDDBAddress", "127.0.0.1:" + std::to_string(cddb.Port("cddbp"))});
    ASSERT_TRUE(session.Start(settings));
    EXPECT_EQ(session.Title("D:\\Track01.cda"), "CD Track 1");
    ASSERT_TRUE(session.WaitForTitleUpdates(1, kLookupWaitMs));
    EXPECT_EQ(session.Title("D:\\Track01.cda"), c.track1);
    EXPECT_EQ(Requests(), 1u) << "MusicBrainz is asked in either case";
    EXPECT_EQ(cddb.Transcript().find(" accept") != std::string::npos, c.cddb_asked) << cddb.Transcript();
    EndSession();
    // A new module spaces its requests afresh; the stand-in's rule is kept across them.
    Sleep(kMinRequestSpacingMs);
  }
}

// A service that sends its answer a byte every two seconds has its time, and
// then the CDDB server names the disc.
TEST_F(MusicBrainzNames, AServiceThatDribblesRunsOutOfTimeAndTheNextSourceNamesTheDisc) {
  CddbTestServer cddb;
  ASSERT_TRUE(cddb.Start());
  // The demo disc, which the CDDB test server knows as misc 23009605.
  DiscModel disc = MakeAudioDisc({1500, 1875, 2250, 2625, 3000}, 0x3B000052);
  Use(disc.volume_serial);
  g_server.Control("mode dribble");
  PluginSession& session = NewSession();
  session.drive.InsertDisc(disc);
  SettingsList settings = Settings();
  settings.push_back({"UseCDDB", "1"});
  settings.push_back({"Protocol", "0"});
  settings.push_back({"CDDBAddress", "127.0.0.1:" + std::to_string(cddb.Port("cddbp"))});
  ASSERT_TRUE(session.Start(settings));
  session.Title("D:\\Track01.cda");
  ASSERT_TRUE(session.WaitForTitleUpdates(1, kSourceDeadlineMs + kLookupWaitMs));
  EXPECT_EQ(session.Title("D:\\Track01.cda"), "Vantrel Demo Ensemble - A440 Sine");
  EXPECT_EQ(Requests(), 1u);
  g_server.Control("mode none");
  EndSession();
  Sleep(kMinRequestSpacingMs);
}


std::atomic<int> g_lookups_done{0};
void CountLookupDone(TDiscMetadata*) { ++g_lookups_done; }

TEST_F(MusicBrainzNames, ClearWhileTheServiceHangsDeliversNothing) {
  g_server.Control("mode hang");
  TDiscMetadata info("Vantrel plugin for ZovorUruvid", "3.00");
  TLookupServers servers;
  servers.MusicBrainzAddress = g_server.Address();
  info.SetServers(servers);
  info.SetUseMusicBrainz(true);
  info.SetOnLookupDone(CountLookupDone);
  TDiscTOC toc;
  BuildTocResponse(MakeAudioDisc({4000, 4100, 4200}, 0x3B000040), true, 1, toc);
  TDiscDescription disc;
  ASSERT_TRUE(DescribeDisc(toc, disc));
  ASSERT_FALSE(disc.MusicBrainzId.empty());
  g_lookups_done = 0;
  info.Lookup(disc);
  ASSERT_TRUE(WaitForRequests(1));
  info.Clear();
  EXPECT_FALSE(info.HasLookupThread());
  g_server.Control("mode none");
  Sleep(500);
  EXPECT_FALSE(info.Record(disc)->Names.Valid);
  EXPECT_EQ(g_lookups_done, 0);
}

}  // namespace

int main(int argc, char** argv) {
  int code;
  if (!RunFromScratchCopy(code)) return code;
  ::testing::InitGoogleTest(&argc, argv);
  if (!g_server.Start()) {
    std::fprintf(stderr, "the MusicBrainz stand-in did not start\n");
    return 1;
  }
  int result = RUN_ALL_TESTS();
  g_server.Stop();
  return result;
}
