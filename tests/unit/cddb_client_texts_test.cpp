#include "metadata/cddb/cddb_client_texts.h"
#include "metadata/stored_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(ServerAddress, HostAndPort) {
  struct Case {
    const char* address;
    uint16_t default_port;
    bool ok;
    const char* host;
    uint16_t port;
  };
  const Case cases[] = {
      {"cddb.example", 8880, true, "cddb.example", 8880},
      {"cddb.example:8000", 80, true, "cddb.example", 8000},
      {"10.0.0.1:80", 8880, true, "10.0.0.1", 80},
      {"h:+21", 80, true, "h", 21},
      {"h:1", 80, true, "h", 1},
      {"h:65535", 80, true, "h", 65535},
      // A port outside 1..65535 is refused, not cut to its low 16 bits.
      {"h:99999", 80, false, "", 0},
      {"h:65536", 80, false, "", 0},
      {"h:0", 80, false, "", 0},
      {"h:-1", 80, false, "", 0},
      {":8880", 80, true, "", 8880},
      {"somehost:abc", 80, false, "", 0},
      {"somehost:", 80, false, "", 0},
      {"somehost:12 ", 80, false, "", 0},
      {"somehost:1:2", 80, false, "", 0},  // split at the first ":"
      {"somehost:99999999999", 80, false, "", 0},
  };
  for (const Case& c : cases) {
    std::string host = "unchanged";
    uint16_t port = 1;
    EXPECT_EQ(SplitServerAddress(c.address, c.default_port, host, port), c.ok) << c.address;
    if (c.ok) {
      EXPECT_EQ(host, c.host) << c.address;
      EXPECT_EQ(port, c.port) << c.address;
    } else {
      EXPECT_EQ(host, "unchanged") << c.address;
      EXPECT_EQ(port, 1) << c.address;
    }
  }
}

TEST(ServerAddress, DefaultPorts) {
  EXPECT_EQ(DefaultServerPort(0), 8880);
  EXPECT_EQ(DefaultServerPort(1), 80);
  EXPECT_EQ(DefaultServerPort(2), 8880);
}

TEST(ClientTexts, HelloAndHttpRequest) {
  // The native line separates its fields with spaces. The HTTP request below takes command and
  // hello already joined with "+", and inserts them as given.
  EXPECT_EQ(NativeHelloLine("user1", "pc1", "Vantrel_plugin_for_ZovorUruvid", "3.00"),
            "cddb hello user1 pc1 Vantrel_plugin_for_ZovorUruvid 3.00");
  // Level 6 first; level 1 again for a server that refuses it.
  const std::pair<int, const char*> levels[] = {{kHttpLevel6, "&proto=6 HTTP/1.0\r\n\r\n"},
                                                {kHttpFallbackLevel, "&proto=1 HTTP/1.0\r\n\r\n"}};
  for (const auto& [level, end] : levels) {
    EXPECT_EQ(HttpRequestText("cddb.example:8880", "cddb+query+0c025803+3+150+15150+30150+600",
                              "user1+pc1+Vantrel_plugin_for_ZovorUruvid+3.00", level),
              std::string("GET http://cddb.example:8880/~cddb/cddb.cgi?cmd=cddb+query+0c025803+3+150"
                          "+15150+30150+600&hello=user1+pc1+Vantrel_plugin_for_ZovorUruvid+3.00") +
                  end);
  }
}

// The user's address goes into the hello as its user and host fields; what is
// no address leaves the hello to the Windows names.
TEST(ClientTexts, TheHelloCarriesTheUsersAddressInItsTwoHalves) {
  struct Case {
    const char* contact;
    bool used;
    const char *user, *host;
  } cases[] = {
      {"jane.doe@example.net", true, "jane.doe", "example.net"},
      {"a@b@example.net", true, "a@b", "example.net"},  // split at the last "@"
      {"", false, "", ""},
      {"jane", false, "", ""},
      {"@example.net", false, "", ""},
      {"jane@", false, "", ""},
      {"jane doe@example.net", false, "", ""},         // a blank would end the hello's field
      {"jane@example.net\r\nquit", false, "", ""},    // nor a line of its own
      {"j\xC3\xA4ne@example.net", false, "", ""},       // servers read ASCII
  };
  for (const Case& c : cases) {
    std::string user, host;
    EXPECT_EQ(ContactHelloNames(c.contact, user, host), c.used) << c.contact;
    EXPECT_EQ(user, c.user) << c.contact;
    EXPECT_EQ(host, c.host) << c.contact;
  }
  EXPECT_EQ(HandshakeFailedText(true), "Handshake failed.");
  const std::string without = HandshakeFailedText(false);
  EXPECT_EQ(without.rfind("Handshake failed. ", 0), 0u) << without;
  EXPECT_NE(without.find("e-mail address"), std::string::npos) << without;
  EXPECT_NE(without.find("CDDB page"), std::string::npos) << without;
}

TEST(ClientTexts, AnswersThatGrantLevel6) {
  struct Case {
    const char* status;
    bool level6;
  };
  const Case cases[] = {{"201", true},  {"502", true},  {"501", false},
                        {"500", false}, {"200", false}, {"", false}};
  // 201 says the level was set and 502 that it was already in use, so both count as granted.
  for (const Case& c : cases) EXPECT_EQ(GrantsLevel6(c.status), c.level6) << c.status;
}

TEST(ClientTexts, AnAddressCannotEndTheRequestLine) {
  // Through a proxy, the text after a line end would arrive as a header line.
  struct Case {
    std::string address;
    const char* in_url;
  };
  // Control characters, the space and 0x7F are percent-encoded, while ":" and bytes from 0x80 up
  // pass unchanged. The length of 8 keeps the zero byte in the second address.
  const Case cases[] = {
      {"cddb.example\r\nX-Injected: 1\r\n\t h", "cddb.example%0D%0AX-Injected:%201%0D%0A%09%20h"},
      {std::string("a\0\x7f\x80" "b:80", 8), "a%00%7F\x80" "b:80"},
      {"cddb.example:8880", "cddb.example:8880"},
  };
  for (const Case& c : cases) {
    std::string request = HttpRequestText(c.address, "cddb+query+x", "u+h+c+1", kHttpLevel6);
    EXPECT_EQ(request.substr(0, request.find("/~cddb/")), std::string("GET http://") + c.in_url);
    // The first CR LF found must be the one 4 bytes before the end, which rules out an earlier
    // line end.
    EXPECT_EQ(request.find("\r\n"), request.size() - 4) << "one line, then the empty line";
  }
}

TEST(ClientTexts, NamesFromAReadAnswer) {
  // The text of a "210" answer still carries the rest of its status line.
  TDiscNames names = NamesFromReadAnswer(
      "rock 0c025803 CD database entry follows (until terminating `.')\r\n"
      "# xmcd\r\nDISCID=0c025803\r\nDTITLE=Some\x07 Artist / Some\tAlbum\r\n"
      "TTITLE0=First\x1b[2J\r\nTTITLE1=Sec\x7fond\r\n");
  EXPECT_TRUE(names.Valid);
  EXPECT_EQ(names.Artist, "Some Artist");
  EXPECT_EQ(names.Album, "SomeAlbum");
  // TTITLE counts from 0 and TrackTitles from 1, where 0 is the disc. Only the escape byte is
  // dropped; the printable "[2J" after it stays.
  EXPECT_EQ(names.TrackTitles[1], "First[2J");
  EXPECT_EQ(names.TrackTitles[2], "Second");

  // Without a "#" the text is the record.
  names = NamesFromReadAnswer("DTITLE=A / B\r\nTTITLE0=T\r\n");
  EXPECT_EQ(names.Artist, "A");
  EXPECT_EQ(names.Album, "B");
  EXPECT_EQ(names.TrackTitles[1], "T");

  // A "#" inside the status line's own text starts the record there.
  names = NamesFromReadAnswer("misc 1 #x\r\nDTITLE=A\r\n");
  EXPECT_EQ(names.Artist, "A");
}

// A server's titles go into both files of names: each is cut to the bound,
// between characters, however the record repeats or lengthens its lines.
TEST(ClientTexts, ATenMegabyteTitleIsCut) {
  std::string huge;
  for (int i = 0; i < 5 * 1000 * 1000; ++i) huge += "\xC3\xA9";  // é, two bytes each
  const std::string record = "DTITLE=" + huge + " / " + huge + "\r\nTTITLE0=" + huge + "\r\nTTITLE0=more\r\n" +
                             "TTITLE1=Guest " + huge + " / Title\r\n";
  TDiscNames names = NamesFromReadAnswer(record);
  const std::string cut = huge.substr(0, kMaxNameBytes);
  EXPECT_EQ(names.Artist, cut);
  EXPECT_EQ(names.Album, cut);
  EXPECT_EQ(names.TrackTitles[1], cut);
  EXPECT_EQ(names.TrackArtists[2], "Guest " + huge.substr(0, kMaxNameBytes - 6));
  EXPECT_EQ(names.TrackTitles[2], "Title");
  // An odd bound falls inside a character: the cut goes before it.
  std::string odd = NamesFromReadAnswer("DTITLE=x" + huge + "\r\n").Artist;
  EXPECT_EQ(odd, "x" + huge.substr(0, kMaxNameBytes - 2));
}

}  // namespace
