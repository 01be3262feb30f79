// Disc names from a CDDB server, through the shipped plug-in: a player asks
// for a title, the plug-in looks the disc up on its own thread against the
// CDDB test server on loopback, asks the player to refresh, and stores what
// it found in cdplayer.ini. The server's transcript shows what was sent.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cd_text_packs.h"
#include "common/common.h"
#include "common/version.h"
#include "disc_model.h"
#include "metadata/cddb/cddb_client_texts.h"
#include "metadata/cddb/cddb_framing.h"
#include "metadata/cddb/win32/cddb_connection.h"
#include "metadata/win32/disc_metadata.h"
#include "win32/cddb_test_server.h"
#include "win32/local_disc_db.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy.h"

namespace {

CddbTestServer g_server;

constexpr DWORD kLookupWaitMs = 20000;

// The demo disc, known to the server as misc 23009605.
DiscModel DemoDisc(uint32_t serial) {
  return MakeAudioDisc({1500, 1875, 2250, 2625, 3000}, serial);
}
// A disc the server has no record of.
DiscModel UnknownDisc(uint32_t serial) { return MakeAudioDisc({4000, 4100, 4200}, serial); }

const char* const kDemoQuery = "cddb query 23009605 5 150 1650 3525 5775 8400 150";

std::string Port(const char* name) { return std::to_string(g_server.Port(name)); }
std::string ServerAddress(const char* port_name) { return "127.0.0.1:" + Port(port_name); }

SettingsList NativeSettings(const std::string& address = ServerAddress("cddbp")) {
  return {{"UseCDDB", "1"}, {"UseLocalCDDB", "1"}, {"Protocol", "0"}, {"CDDBAddress", address}};
}

SettingsList HttpSettings(const std::string& address = ServerAddress("http")) {
  return {{"UseCDDB", "1"}, {"UseLocalCDDB", "1"}, {"Protocol", "1"}, {"CDDBAddress", address}};
}

constexpr char kContact[] = "jane.doe@vantrel.test";

SettingsList WithContact(SettingsList settings) {
  settings.push_back({"ContactEmail", kContact});
  return settings;
}

SettingsList WithProxy(SettingsList settings, const std::string& proxy) {
  settings.push_back({"UseProxy", "1"});
  settings.push_back({"ProxyAddress", proxy});
  return settings;
}

// The names the hello carries, found the way a reader of the protocol would.
std::string UserOfHello() {
  char name[64] = {};
  DWORD size = sizeof name;
  if (!GetUserNameA(name, &size) || size <= 1) return "unknown";
  std::string user = AsciiLowerCase(name);
  for (char& c : user)
    if (c == ' ') c = '_';
  return user;
}

std::string HostOfHello() {
  char name[256] = {};
  if (gethostname(name, sizeof name) != 0 || !name[0]) return "unknown";
  const hostent* entry = gethostbyname(name);
  std::string host = entry && entry->h_name ? entry->h_name : name;
  for (char& c : host)
    if (c == ' ') c = '_';
  return host;
}

// The transcript's lines of what the client sent, as "<port kind> <connection> <bytes>".
std::vector<std::string> Sent() {
  std::vector<std::string> lines;
  std::string text = g_server.Transcript();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    size_t marker = line.find(" > ");
    if (marker != std::string::npos) lines.push_back(line.substr(0, marker) + " " + line.substr(marker + 3));
    start = end + 1;
  }
  return lines;
}

unsigned Accepts() {
  unsigned count = 0;
  std::string text = g_server.Transcript();
  for (size_t at = text.find(" accept"); at != std::string::npos; at = text.find(" accept", at + 1))
    ++count;
  return count;
}

bool WaitForSent(const std::string& line) {
  for (DWORD waited = 0; waited < kLookupWaitMs; waited += 10) {
    std::vector<std::string> sent = Sent();
    if (std::find(sent.begin(), sent.end(), line) != sent.end()) return true;
    Sleep(10);
  }
  return false;
}

bool WaitForMessageBoxes(const PluginSession& session, size_t count) {
  for (DWORD waited = 0; session.bench.MessageBoxes().size() < count; waited += 10) {
    if (waited >= kLookupWaitMs) return false;
    Sleep(10);
  }
  return true;
}

// Long enough for a lookup thread that should do nothing more to have done it.
void LetTheLookupSettle() { Sleep(300); }

class CddbLookup : public ::testing::Test {
 protected:
  // Each test names its own disc serial, so that records of one test never
  // meet another in the shared cdplayer.ini.
  void Use(uint32_t serial) {
    serial_ = serial;
    ForgetLocalRecord(serial);
  }
  void SetUp() override {
    ASSERT_NE(g_server.Port("control"), 0) << "the CDDB test server is not running";
    g_server.Control("mode none");
    g_server.Control("clear");
  }
  void TearDown() override {
    EndSession();
    if (serial_) ForgetLocalRecord(serial_);
  }

  // A fresh plug-in for each case: the one before is unloaded first (one
  // device bench at a time), and its lookup thread must have let it go.
  PluginSession& NewSession() {
    EndSession();
    session_ = std::make_unique<PluginSession>();
    return *session_;
  }
  void EndSession() {
    if (!session_) return;
    if (session_->host) {
      EXPECT_TRUE(session_->host->Violations().empty());
    }
    session_->Unload();
    session_.reset();
    EXPECT_TRUE(PluginSession::WaitForModuleGone(kLookupWaitMs)) << "a lookup thread kept the module";
  }

  std::unique_ptr<PluginSession> session_;
  uint32_t serial_ = 0;
};

TEST_F(CddbLookup, NativeDialogueNamesTheDiscStoresItAndAsksForNewTitles) {
  PluginSession& session = NewSession();
  Use(0x7E570001);
  session.drive.InsertDisc(DemoDisc(serial_));
  ASSERT_TRUE(session.Start(NativeSettings()));
  session.Title("D:\\Track02.cda");
  ASSERT_TRUE(session.WaitForTitleUpdates(1, kLookupWaitMs));
  EXPECT_EQ(session.Title("D:\\Track02.cda"), "Vantrel Demo Ensemble - Rising Sweep");
  EXPECT_EQ(session.Title("D:\\Track05.cda"), "Vantrel Demo Ensemble - Silence and Clicks");

  std::vector<std::string> expected = {
      "cddbp 1 cddb hello " + UserOfHello() + " " + HostOfHello() +
          " Vantrel_plugin_for_ZovorUruvid " + std::string(kVersionText) + "\\r\\n",
      "cddbp 1 proto 6\\r\\n",
      std::string("cddbp 1 ") + kDemoQuery + "\\r\\n",
      "cddbp 1 cddb read misc 23009605\\r\\n",
      "cddbp 1 quit\\r\\n",
  };
  EXPECT_TRUE(WaitForSent(expected.back())) << "the quit follows the names";
  EXPECT_EQ(Sent(), expected);
  EXPECT_EQ(Accepts(), 1u) << "later titles of the same disc start no lookup";
  EXPECT_EQ(LocalRecord(serial_),
            (std::vector<std::string>{"Artist=Vantrel Demo Ensemble", "Title=Test Tones", "NumTracks=5",
                                      "0=A440 Sine", "1=Rising Sweep", "2=Left Right Check",
                                      "3=Pink Noise", "4=Silence and Clicks"}));
  std::vector<RecordedPost> posts = session.bench.Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].window, session.host->MainWindow());
  EXPECT_NE(posts[0].thread, GetCurrentThreadId()) << "posted by the lookup thread";
  EXPECT_TRUE(session.bench.MessageBoxes().empty());

  // The next run of the host names the disc from cdplayer.ini at once.
  PluginSession& next_run = NewSession();
  next_run.drive.InsertDisc(DemoDisc(serial_));
  ASSERT_TRUE(next_run.Start(NativeSettings()));
  EXPECT_EQ(next_run.Title("D:\\Track02.cda"), "Vantrel Demo Ensemble - Rising Sweep");
  LetTheLookupSettle();
  EXPECT_EQ(Accepts(), 1u) << "a disc in the local database needs no server";
  EXPECT_TRUE(next_run.bench.Posts().empty());
}

TEST_F(CddbLookup, HttpLookupMakesTwoRequestsOnConnectionsOfTheirOwn) {
  PluginSession& session = NewSession();
  Use(0x7E570002);
  session.drive.InsertDisc(DemoDisc(serial_));
  ASSERT_TRUE(session.Start(HttpSettings()));
  session.Title("D:\\Track01.cda");
  ASSERT_TRUE(session.WaitForTitleUpdates(1, kLookupWaitMs));
  EXPECT_EQ(session.Title("D:\\Track01.cda"), "Vantrel Demo Ensemble - A440 Sine");

  std::string url = "GET http://" + ServerAddress("http") + "/~cddb/cddb.cgi?cmd=";
  std::string hello = "&hello=" + PercentEncode(UserOfHello()) + "+" + PercentEncode(HostOfHello()) +
                      "+Vantrel_plugin_for_ZovorUruvid+" + kVersionText + "&proto=6 HTTP/1.0\\r\\n\\r\\n";
  std::vector<std::string> expected = {
      "http 1 " + url + "cddb+query+23009605+5+150+1650+3525+5775+8400+150" + hello,
      "http 2 " + url + "cddb+read+misc+23009605" + hello,
  };
  EXPECT_EQ(Sent(), expected);
  EXPECT_EQ(LocalRecord(serial_).size(), 8u);
  EXPECT_TRUE(session.bench.MessageBoxes().empty());
}

// The user's address goes in the hello as its user and host, in both protocols,
// in place of the Windows names.
TEST_F(CddbLookup, TheHelloCarriesTheUsersAddressWhenItIsSet) {
  struct Case {
    SettingsList settings;
    std::string hello;
  } cases[] = {
      {WithContact(NativeSettings()),
       "cddbp 1 cddb hello jane.doe vantrel.test Vantrel_plugin_for_ZovorUruvid " + std::string(kVersionText) + "\\r\\n"},
      {WithContact(HttpSettings()),
       "&hello=jane.doe+vantrel.test+Vantrel_plugin_for_ZovorUruvid+" + std::string(kVersionText) + "&proto=6"},
  };
  uint32_t serial = 0x7E570010;
  for (const Case& c : cases) {
    PluginSession& session = NewSession();
    LetTheLookupSettle();
    g_server.Control("clear");
    Use(++serial);
    session.drive.InsertDisc(DemoDisc(serial_));
    ASSERT_TRUE(session.Start(c.settings));
    session.Title("D:\\Track01.cda");
    ASSERT_TRUE(session.WaitForTitleUpdates(1, kLookupWaitMs));
    EXPECT_EQ(session.Title("D:\\Track01.cda"), "Vantrel Demo Ensemble - A440 Sine");
    const std::vector<std::string> sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_NE(sent[0].find(c.hello), std::string::npos) << sent[0];
    EXPECT_EQ(sent[0].find(UserOfHello()), std::string::npos) << "no Windows user name: " << sent[0];
  }
}

// A disc near two of the server's records: its inexact answer lists both, and
// each is read, so that the user can choose; the closest names the disc.
TEST_F(CddbLookup, EachInexactMatchIsReadAndTheClosestNamesTheDisc) {
  struct Case {
    const char* what;
    SettingsList settings;
    std::vector<std::string> reads;  // the sent lines that read a record
  };
  const std::string url = "GET http://" + ServerAddress("http") + "/~cddb/cddb.cgi?cmd=";
  const Case cases[] = {
      {"native, one connection", NativeSettings(),
       {"cddbp 1 cddb read rock 0d025803\\r\\n", "cddbp 1 cddb read jazz 0e025803\\r\\n"}},
      {"HTTP, a connection for each read", HttpSettings(),
       {"http 2 " + url + "cddb+read+rock+0d025803", "http 3 " + url + "cddb+read+jazz+0e025803"}},
  };
  uint32_t serial = 0x7E570020;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EndSession();
    g_server.Control("clear");
    Use(++serial);
    PluginSession& session = NewSession();
    session.drive.InsertDisc(MakeAudioDisc({15000, 15000, 15000}, serial));
    ASSERT_TRUE(session.Start(c.settings));
    session.Title("D:\\Track01.cda");
    ASSERT_TRUE(session.WaitForTitleUpdates(1, kLookupWaitMs));
    EXPECT_EQ(session.Title("D:\\Track01.cda"), "Near Match Quartet - First Near");
    std::vector<std::string> reads;
    for (const std::string& line : Sent())
      if (line.find("read") != std::string::npos) reads.push_back(line.substr(0, line.find("&hello=")));
    EXPECT_EQ(reads, c.reads);
    EXPECT_TRUE(session.bench.MessageBoxes().empty());
    ForgetLocalRecord(serial);
  }
}

TEST_F(CddbLookup, TheProxySettingAppliesToBothProtocols) {
  struct Case {
    const char* what;
    SettingsList settings;
    const char* port_kind;
    std::string request_start;
  };
  const Case cases[] = {
      {"native: the dialogue is held with the proxy's address",
       WithProxy(NativeSettings("cddb.invalid"), ServerAddress("cddbp")), "cddbp", "cddb hello "},
      {"HTTP: the proxy gets the server's URL",
       WithProxy(HttpSettings("cddb.invalid:8080"), ServerAddress("proxy")), "proxy",
       "GET http://cddb.invalid:8080/~cddb/cddb.cgi?cmd=cddb+query+23009605+"},
  };
  uint32_t serial = 0x7E570010;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EndSession();  // the last case's lookup may still be saying goodbye to the server
    g_server.Control("clear");
    Use(++serial);
    PluginSession& session = NewSession();
    session.drive.InsertDisc(DemoDisc(serial));
    ASSERT_TRUE(session.Start(c.settings));
    session.Title("D:\\Track03.cda");
    ASSERT_TRUE(session.WaitForTitleUpdates(1, kLookupWaitMs));
    EXPECT_EQ(session.Title("D:\\Track03.cda"), "Vantrel Demo Ensemble - Left Right Check");
    std::vector<std::string> sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].rfind(std::string(c.port_kind) + " 1 " + c.request_start, 0), 0u) << sent[0];
    EXPECT_TRUE(session.bench.MessageBoxes().empty());
    ForgetLocalRecord(serial);
  }
}

// Each request refused for its level is made once more at level 1; the read
// then asks for level 1 at once.
TEST_F(CddbLookup, AServerWithoutLevel6IsAskedAgainAtLevel1OverHttp) {
  struct Request {
    const char* start;    // port kind, connection and the URL up to the server's address
    const char* command;  // the command's first words
    const char* level;
  };
  const char* const query = "cddb+query+23009605+";
  const char* const read = "cddb+read+misc+23009605&";
  struct Case {
    const char* what;
    SettingsList settings;
    bool known_disc;
    std::vector<Request> sent;
  };
  const Case cases[] = {
      {"direct", HttpSettings(), true,
       {{"http 1 GET http://", query, "6"}, {"http 2 GET http://", query, "1"},
        {"http 3 GET http://", read, "1"}}},
      {"through the proxy", WithProxy(HttpSettings("cddb.invalid"), ServerAddress("proxy")), true,
       {{"proxy 1 GET http://cddb.invalid/", query, "6"},
        {"proxy 2 GET http://cddb.invalid/", query, "1"},
        {"proxy 3 GET http://cddb.invalid/", read, "1"}}},
      {"no match: the read's connection is made, no read", HttpSettings(), false,
       {{"http 1 GET http://", "cddb+query+", "6"}, {"http 2 GET http://", "cddb+query+", "1"}}},
  };
  uint32_t serial = 0x7E5700D0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EndSession();  // the last case's lookup may still be saying goodbye to the server
    g_server.Control("mode no-level-6");
    g_server.Control("clear");
    Use(++serial);
    PluginSession& session = NewSession();
    session.drive.InsertDisc(c.known_disc ? DemoDisc(serial) : UnknownDisc(serial));
    ASSERT_TRUE(session.Start(c.settings));
    session.Title("D:\\Track02.cda");
    ASSERT_TRUE(session.WaitForTitleUpdates(1, kLookupWaitMs));
    EXPECT_EQ(session.Title("D:\\Track02.cda"),
              c.known_disc ? "Vantrel Demo Ensemble - Rising Sweep" : "CD Track 2");
    std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), c.sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      const Request& r = c.sent[i];
      EXPECT_EQ(sent[i].rfind(r.start, 0), 0u) << sent[i];
      EXPECT_NE(sent[i].find(std::string("/~cddb/cddb.cgi?cmd=") + r.command), std::string::npos)
          << sent[i];
      std::string end = std::string("&proto=") + r.level + " HTTP/1.0\\r\\n\\r\\n";
      EXPECT_EQ(sent[i].substr(sent[i].size() - std::min(sent[i].size(), end.size())), end);
    }
    // A connection the client closed unused may be logged after the lookup ended.
    for (DWORD waited = 0; Accepts() < 3 && waited < kLookupWaitMs; waited += 10) Sleep(10);
    EXPECT_EQ(Accepts(), 3u);
    EXPECT_TRUE(session.bench.MessageBoxes().empty());
    EXPECT_EQ(LocalRecord(serial).size(), c.known_disc ? 8u : 0u);
    ForgetLocalRecord(serial);
  }
}

TEST_F(CddbLookup, FailuresTheUserIsToldAbout) {
  struct Case {
    const char* what;
    SettingsList settings;
    const char* server_mode;
    std::string text;
    size_t title_updates;  // only lookups that got a connection ask for new titles
  };
  SettingsList unknown_protocol = NativeSettings();
  unknown_protocol[2].second = "2";
  const Case cases[] = {
      {"port not a number", NativeSettings("127.0.0.1:abc"), "none",
       "Illegal value in port field of host address.", 0},
      {"port out of range", NativeSettings("127.0.0.1:99999"), "none",
       "Illegal value in port field of host address.", 0},
      {"host unknown", NativeSettings("no-such-host.invalid"), "none", "Unable to resolve host name.", 0},
      {"connection refused", NativeSettings(ServerAddress("refused")), "none", "Connect to host failed.", 0},
      {"HTTP, connection refused", HttpSettings(ServerAddress("refused")), "none", "Connect to host failed.", 0},
      // Without the user's address the message says that the server may want it.
      {"hello refused", NativeSettings(), "hello-431", HandshakeFailedText(false), 1},
      {"HTTP, hello refused", HttpSettings(), "hello-431", HandshakeFailedText(false), 1},
      {"hello refused, an address set", WithContact(NativeSettings()), "hello-431", "Handshake failed.", 1},
      {"unknown protocol", unknown_protocol, "none", "Configuration error. Unknown CDDB protocol type set.", 1},
  };
  uint32_t serial = 0x7E570020;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_server.Control(std::string("mode ") + c.server_mode);
    Use(++serial);
    PluginSession& session = NewSession();
    session.drive.InsertDisc(DemoDisc(serial));
    ASSERT_TRUE(session.Start(c.settings));
    EXPECT_EQ(session.Title("D:\\Track01.cda"), "CD Track 1");
    ASSERT_TRUE(WaitForMessageBoxes(session, 1));
    if (c.title_updates) {
      EXPECT_TRUE(session.WaitForTitleUpdates(c.title_updates, kLookupWaitMs));
    }
    LetTheLookupSettle();
    std::vector<RecordedMessageBox> boxes = session.bench.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, "CDDB - Error");
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_NE(boxes[0].thread, GetCurrentThreadId());
    EXPECT_EQ(session.TitleUpdates(), c.title_updates);
    // The disc stays unnamed, and is not looked up again, until it changes.
    EXPECT_EQ(session.Title("D:\\Track02.cda"), "CD Track 2");
    LetTheLookupSettle();
    EXPECT_EQ(session.bench.MessageBoxes().size(), 1u);
    EXPECT_TRUE(LocalRecord(serial).empty());
  }
}

TEST_F(CddbLookup, FailuresThatEndTheLookupSilently) {
  struct Case {
    const char* what;
    SettingsList settings;
    const char* server_mode;
    bool known_disc;
    unsigned connections;
    std::vector<std::string> sent_starts;  // the start of each line sent, in order
  };
  const Case cases[] = {
      {"greeting 432: no hello", NativeSettings(), "greeting-432", true, 1, {}},
      {"no match: no read", NativeSettings(), "none", false, 1, {"cddbp 1 cddb hello", "cddbp 1 proto 6", "cddbp 1 cddb query"}},
      {"record cut off", NativeSettings(), "close-mid", true, 1,
       {"cddbp 1 cddb hello", "cddbp 1 proto 6", "cddbp 1 cddb query", "cddbp 1 cddb read"}},
      {"record over 1 MiB", NativeSettings(), "oversize", true, 1,
       {"cddbp 1 cddb hello", "cddbp 1 proto 6", "cddbp 1 cddb query", "cddbp 1 cddb read"}},
      {"HTTP, no match: the read's connection is made before the answer is looked at", HttpSettings(),
       "none", false, 2, {"http 1 GET"}},
      {"HTTP, record cut off", HttpSettings(), "close-mid", true, 2, {"http 1 GET", "http 2 GET"}},
      {"HTTP, record over 1 MiB", HttpSettings(), "oversize", true, 2, {"http 1 GET", "http 2 GET"}},
      {"HTTP, proxy wants authentication", WithProxy(HttpSettings(), ServerAddress("proxy")), "proxy-407",
       true, 1, {"proxy 1 GET"}},
  };
  uint32_t serial = 0x7E570030;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EndSession();  // the last case's lookup may still be saying goodbye to the server
    g_server.Control(std::string("mode ") + c.server_mode);
    g_server.Control("clear");
    Use(++serial);
    PluginSession& session = NewSession();
    session.drive.InsertDisc(c.known_disc ? DemoDisc(serial) : UnknownDisc(serial));
    ASSERT_TRUE(session.Start(c.settings));
    session.Title("D:\\Track01.cda");
    ASSERT_TRUE(session.WaitForTitleUpdates(1, kLookupWaitMs)) << "a lookup that connected asks anyway";
    EXPECT_EQ(session.Title("D:\\Track01.cda"), "CD Track 1");
    std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), c.sent_starts.size());
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i].rfind(c.sent_starts[i], 0), 0u) << sent[i];
    // A connection the client closed unused may be logged after the lookup ended.
    for (DWORD waited = 0; Accepts() < c.connections && waited < kLookupWaitMs; waited += 10) Sleep(10);
    EXPECT_EQ(Accepts(), c.connections);
    EXPECT_TRUE(session.bench.MessageBoxes().empty());
    EXPECT_TRUE(LocalRecord(serial).empty());
  }
}

TEST_F(CddbLookup, RepliesArrivingOneByteAtATimeAreAssembled) {
  uint32_t serial = 0x7E570040;
  for (const SettingsList& settings : {NativeSettings(), HttpSettings()}) {
    SCOPED_TRACE(settings[2].second == "0" ? "native" : "HTTP");
    g_server.Control("mode one-byte");
    Use(++serial);
    PluginSession& session = NewSession();
    session.drive.InsertDisc(DemoDisc(serial));
    ASSERT_TRUE(session.Start(settings));
    session.Title("D:\\Track04.cda");
    ASSERT_TRUE(session.WaitForTitleUpdates(1, kLookupWaitMs));
    EXPECT_EQ(session.Title("D:\\Track04.cda"), "Vantrel Demo Ensemble - Pink Noise");
    ForgetLocalRecord(serial);
  }
}

TEST_F(CddbLookup, ControlCharactersFromTheServerAreNeitherShownNorStored) {
  PluginSession& session = NewSession();
  Use(0x7E570050);
  // misc 0500c802: two tracks at frames 150 and 7650, 202 seconds.
  session.drive.InsertDisc(MakeAudioDisc({7500, 7500}, serial_));
  ASSERT_TRUE(session.Start(NativeSettings()));
  session.Title("D:\\Track01.cda");
  ASSERT_TRUE(session.WaitForTitleUpdates(1, kLookupWaitMs));
  EXPECT_EQ(session.Title("D:\\Track02.cda"), "Control Bytes[2J - Escape]0;title and NULend");
  EXPECT_EQ(LocalRecord(serial_),
            (std::vector<std::string>{"Artist=Control Bytes[2J", "Title=From AHostile Server", "NumTracks=2",
                                      "0=BellHere", "1=Escape]0;title and NULend"}));
}

TEST_F(CddbLookup, ALocalRecordIsUsedOnlyWhenItsTrackCountMatches) {
  Use(0x7E570060);
  struct Case {
    const char* num_tracks;
    bool from_file;
  };
  for (const Case& c : {Case{"5", true}, Case{"05", false}, Case{"4", false}}) {
    SCOPED_TRACE(c.num_tracks);
    EndSession();  // the last case's lookup may still be saying goodbye to the server
    g_server.Control("clear");
    WriteLocalRecord(serial_, {{"Artist", "Local Artist"}, {"NumTracks", c.num_tracks}, {"1", "Local Two"}});
    PluginSession& session = NewSession();
    session.drive.InsertDisc(DemoDisc(serial_));
    SettingsList settings = NativeSettings();
    settings.push_back({"TitleFormat", "%1|%3|%2"});
    ASSERT_TRUE(session.Start(settings));
    if (c.from_file) {
      EXPECT_EQ(session.Title("D:\\Track02.cda"), "Local Artist||Local Two") << "no Title key: no album";
      EXPECT_EQ(session.Title("D:\\Track03.cda"), "Local Artist||") << "a missing track key: no title";
      LetTheLookupSettle();
      EXPECT_EQ(Accepts(), 0u) << "no server is asked";
      EXPECT_EQ(session.TitleUpdates(), 0u);
    } else {
      EXPECT_EQ(session.Title("D:\\Track02.cda"), "CD Track 2");
      ASSERT_TRUE(session.WaitForTitleUpdates(1, kLookupWaitMs));
      EXPECT_EQ(session.Title("D:\\Track02.cda"), "Vantrel Demo Ensemble|Test Tones|Rising Sweep");
      std::vector<std::string> record = LocalRecord(serial_);
      EXPECT_NE(std::find(record.begin(), record.end(), "NumTracks=5"), record.end())
          << "the server's record replaces it";
    }
  }
}

// CD-Text that titles no track is no source of names: the server is asked
// as if the disc had none.
TEST_F(CddbLookup, CdTextWithoutTrackTitlesLeavesTheNamesToTheServer) {
  PluginSession& session = NewSession();
  Use(0x7E5700E0);
  DiscModel disc = DemoDisc(serial_);
  CdTextBlockNames names;
  names.performers.assign(6, "Disc Band");
  disc.cd_text = BuildCdTextPacks({names});
  session.drive.InsertDisc(disc);
  ASSERT_TRUE(session.Start(NativeSettings()));
  EXPECT_EQ(session.Title("D:\\Track02.cda"), "CD Track 2");
  ASSERT_TRUE(session.WaitForTitleUpdates(1, kLookupWaitMs));
  EXPECT_EQ(session.Title("D:\\Track02.cda"), "Vantrel Demo Ensemble - Rising Sweep");
}

TEST_F(CddbLookup, WithoutTheLocalDatabaseNothingIsReadOrWritten) {
  PluginSession& session = NewSession();
  Use(0x7E570070);
  WriteLocalRecord(serial_, {{"Artist", "Local Artist"}, {"NumTracks", "5"}});
  session.drive.InsertDisc(DemoDisc(serial_));
  SettingsList settings = NativeSettings();
  settings[1].second = "0";
  ASSERT_TRUE(session.Start(settings));
  session.Title("D:\\Track01.cda");
  ASSERT_TRUE(session.WaitForTitleUpdates(1, kLookupWaitMs));
  EXPECT_EQ(session.Title("D:\\Track01.cda"), "Vantrel Demo Ensemble - A440 Sine");
  LetTheLookupSettle();
  EXPECT_EQ(LocalRecord(serial_), (std::vector<std::string>{"Artist=Local Artist", "NumTracks=5"}));
}

// The settings can change while a lookup runs: what counts for storing its
// record is the setting when the record arrives. Driven on the object itself,
// as the configuration dialog's OK would drive it.
TEST_F(CddbLookup, SwitchingTheLocalDatabaseOffDuringALookupKeepsItsRecordOutOfTheFile) {
  Use(0x7E5700A0);
  g_server.Control("mode one-byte");  // a dialogue slow enough to switch during it
  TDiscMetadata info("Vantrel plugin for ZovorUruvid", "3.00");
  info.SetUseCDDB(true);
  info.SetUseLocalCDDB(true);
  TLookupServers servers;
  servers.CDDBAddress = ServerAddress("cddbp");
  info.SetServers(servers);
  // The demo disc, as the title provider describes it.
  TDiscDescription disc;
  disc.DiscSerial = serial_;
  disc.TrackCount = 5;
  const int32_t offsets[] = {0, 1500, 3375, 5625, 8250};
  for (unsigned i = 0; i < 5; ++i) disc.TrackOffsets[i + 1] = offsets[i];
  disc.DiscLength = 150;
  info.Lookup(disc);
  ASSERT_TRUE(info.HasLookupThread());
  info.SetUseLocalCDDB(false);

  for (DWORD waited = 0; info.HasLookupThread() && waited < kLookupWaitMs; waited += 10) Sleep(10);
  ASSERT_TRUE(info.Record(disc)->Names.Valid) << "the lookup goes on and names the disc";
  EXPECT_EQ(info.Record(disc)->Names.Artist, "Vantrel Demo Ensemble");
  EXPECT_TRUE(LocalRecord(serial_).empty());
}

// While the server hangs, everything that cancels the lookup returns at once,
// and nothing of the cancelled lookup happens afterwards.
TEST_F(CddbLookup, ANewDiscCancelsALookupThatHangs) {
  PluginSession& session = NewSession();
  Use(0x7E570080);
  uint32_t second = 0x7E570081;
  ForgetLocalRecord(second);
  g_server.Control("next hang");
  session.drive.InsertDisc(DemoDisc(serial_));
  ASSERT_TRUE(session.Start(NativeSettings()));
  EXPECT_EQ(session.Title("D:\\Track01.cda"), "CD Track 1") << "the host's thread does not wait";
  // The hang is armed for the next connection: the first lookup must hold it
  // before the second disc comes, or the second lookup would get it instead.
  for (DWORD waited = 0; Accepts() == 0 && waited < kLookupWaitMs; waited += 10) Sleep(10);
  ASSERT_EQ(Accepts(), 1u) << "the first lookup is waiting on the server";
  session.drive.InsertDisc(DemoDisc(second));
  session.Title("D:\\Track01.cda");
  ASSERT_TRUE(session.WaitForTitleUpdates(1, kLookupWaitMs));
  EXPECT_EQ(session.Title("D:\\Track01.cda"), "Vantrel Demo Ensemble - A440 Sine");
  LetTheLookupSettle();
  EXPECT_EQ(session.TitleUpdates(), 1u) << "only the second lookup asks for titles";
  EXPECT_TRUE(LocalRecord(serial_).empty()) << "the cancelled lookup stores nothing";
  EXPECT_EQ(LocalRecord(second).size(), 8u);
  EXPECT_EQ(Accepts(), 2u);
  EXPECT_TRUE(session.bench.MessageBoxes().empty());
  ForgetLocalRecord(second);
}

// The record is stored and the host told as soon as the record is complete:
// a server that neither answers the quit nor closes holds nothing back, and a
// new disc while the quit waits loses nothing.
TEST_F(CddbLookup, ANativeRecordIsDeliveredBeforeTheQuit) {
  PluginSession& session = NewSession();
  Use(0x7E5700B0);
  g_server.Control("mode quit-silent");
  session.drive.InsertDisc(DemoDisc(serial_));
  ASSERT_TRUE(session.Start(NativeSettings()));
  session.Title("D:\\Track02.cda");
  ASSERT_TRUE(WaitForSent("cddbp 1 quit\\r\\n"));
  EXPECT_EQ(LocalRecord(serial_).size(), 8u) << "stored before the quit was sent";
  EXPECT_EQ(session.TitleUpdates(), 1u) << "the host was asked for new titles before the quit";
  EXPECT_EQ(session.Title("D:\\Track02.cda"), "Vantrel Demo Ensemble - Rising Sweep");

  session.drive.InsertDisc(UnknownDisc(0x7E5700B1));
  session.Title("D:\\Track01.cda");  // cancels the lookup that waits for the quit's answer
  session.drive.InsertDisc(DemoDisc(serial_));
  EXPECT_EQ(session.Title("D:\\Track02.cda"), "Vantrel Demo Ensemble - Rising Sweep")
      << "named from cdplayer.ini";
  EXPECT_TRUE(session.bench.MessageBoxes().empty());
}

// Servers and proxies that keep the connection open after a reply: each reply
// ends at its Content-Length, well within one receive time-out.
TEST_F(CddbLookup, HttpRepliesEndAtTheirLengthWhenTheConnectionStaysOpen) {
  struct Case {
    const char* what;
    SettingsList settings;
    const char* port_kind;
  };
  const Case cases[] = {
      {"server", HttpSettings(), "http"},
      {"proxy", WithProxy(HttpSettings("cddb.invalid"), ServerAddress("proxy")), "proxy"},
  };
  uint32_t serial = 0x7E5700C0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EndSession();  // the last case's lookup may still be saying goodbye to the server
    g_server.Control("mode keep-alive");
    g_server.Control("clear");
    Use(++serial);
    PluginSession& session = NewSession();
    session.drive.InsertDisc(DemoDisc(serial));
    ASSERT_TRUE(session.Start(c.settings));
    session.Title("D:\\Track01.cda");
    ASSERT_TRUE(session.WaitForTitleUpdates(1, kReceiveTimeoutMs / 2));
    EXPECT_EQ(session.Title("D:\\Track01.cda"), "Vantrel Demo Ensemble - A440 Sine");
    for (const char* connection : {" 1 ", " 2 "}) {
      std::string name = c.port_kind + std::string(connection);
      // The server logs the client's close when it notices it.
      for (DWORD waited = 0; g_server.Transcript().find(name + "eof") == std::string::npos &&
                             waited < kLookupWaitMs;
           waited += 10)
        Sleep(10);
      std::string transcript = g_server.Transcript();
      EXPECT_NE(transcript.find(name + "eof"), std::string::npos) << "the client closed " << name;
      EXPECT_EQ(transcript.find(name + "close"), std::string::npos) << "the server kept " << name;
    }
    ForgetLocalRecord(serial);
  }
}

TEST_F(CddbLookup, QuitAndUnloadWhileTheServerHangs) {
  for (const SettingsList& settings : {NativeSettings(), HttpSettings()}) {
    SCOPED_TRACE(settings[2].second == "0" ? "native" : "HTTP");
    Use(settings[2].second == "0" ? 0x7E570090 : 0x7E570091);
    g_server.Control("mode hang");
    g_server.Control("clear");
    PluginSession& session = NewSession();
    session.drive.InsertDisc(DemoDisc(serial_));
    ASSERT_TRUE(session.Start(settings));
    session.Title("D:\\Track01.cda");
    for (DWORD waited = 0; Accepts() == 0 && waited < kLookupWaitMs; waited += 10) Sleep(10);
    ASSERT_EQ(Accepts(), 1u) << "the lookup is waiting on the server";

    session.Quit();
    EXPECT_TRUE(session.bench.MessageBoxes().empty());
    EXPECT_EQ(session.TitleUpdates(), 0u);
    // The host unloads the plug-in at once; the lookup thread's own reference
    // keeps its code until it has ended, and then the module goes.
    session.Unload();
    EXPECT_TRUE(PluginSession::WaitForModuleGone(kLookupWaitMs));
    EXPECT_TRUE(LocalRecord(serial_).empty());
  }
}

}  // namespace

int main(int argc, char** argv) {
  int code;
  if (!RunFromScratchCopy(code)) return code;
  ::testing::InitGoogleTest(&argc, argv);
  if (!g_server.Start()) {
    std::fprintf(stderr, "the CDDB test server did not start\n");
    return 1;
  }
  int result = RUN_ALL_TESTS();
  g_server.Stop();
  return result;
}
