// The CDDB test server, started from a Windows program under Wine and reached over
// Winsock as the plug-in reaches it.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "win32/cddb_test_server.h"

namespace {

// Each test gets its own server, and Winsock is up before the server starts and until after it
// stops, because SetUp and TearDown mirror each other.
class CddbTestServerUnderWine : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    ASSERT_TRUE(server_.Start()) << "the CDDB test server did not start";
  }
  void TearDown() override {
    server_.Stop();
    WSACleanup();
  }

  // On success the caller owns the socket and has to close it. A failed connect closes it here and
  // gives INVALID_SOCKET.
  SOCKET Connect(const char* port_name) {
    SOCKET sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server_.Port(port_name));
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      closesocket(sock);
      return INVALID_SOCKET;
    }
    return sock;
  }

  // Reads single bytes so that nothing after the line end is taken from the socket. A closed or
  // failing connection ends the loop too, and the caller then gets the partial or empty line.
  static std::string ReceiveLine(SOCKET sock) {
    std::string line;
    char c;
    while (line.find("\r\n") == std::string::npos && recv(sock, &c, 1, 0) == 1) line += c;
    return line;
  }

  CddbTestServer server_;
};

TEST_F(CddbTestServerUnderWine, NativeDialogueAndTranscript) {
  SOCKET sock = Connect("cddbp");
  ASSERT_NE(sock, INVALID_SOCKET);
  EXPECT_EQ(ReceiveLine(sock).substr(0, 4), "201 ");
  const char hello[] = "cddb hello user1 pc1 Vantrel_plugin_for_ZovorUruvid 3.00\r\n";
  // The length leaves out the terminating null, which is not part of the command.
  send(sock, hello, sizeof hello - 1, 0);
  EXPECT_EQ(ReceiveLine(sock).substr(0, 4), "200 ");
  closesocket(sock);
  // The server logs the end of the connection when it notices it, which a
  // loaded machine can delay by seconds.
  for (DWORD waited = 0; server_.Transcript().find(" eof\n") == std::string::npos && waited < 20000;
       waited += 10)
    Sleep(10);
  // The transcript spells the received line end as the visible text \r\n, while a real newline
  // ends each entry.
  EXPECT_EQ(server_.Transcript(),
            "cddbp 1 accept\n"
            "cddbp 1 > cddb hello user1 pc1 Vantrel_plugin_for_ZovorUruvid 3.00\\r\\n\n"
            "cddbp 1 eof\n");
}

TEST_F(CddbTestServerUnderWine, FaultForTheNextConnectionAndRefusedPort) {
  // Set before connecting, because the greeting is the first thing the next connection receives.
  EXPECT_EQ(server_.Control("next greeting-432"), "ok");
  SOCKET sock = Connect("cddbp");
  ASSERT_NE(sock, INVALID_SOCKET);
  EXPECT_EQ(ReceiveLine(sock).substr(0, 4), "432 ");
  closesocket(sock);
  EXPECT_EQ(Connect("refused"), INVALID_SOCKET);
  // This reads the error left by the connect inside Connect, so no other Winsock call should come
  // in between.
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
}

}  // namespace
