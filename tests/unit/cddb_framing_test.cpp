/*
 * Checks how CDDB replies are cut out of received bytes, for the native protocol and for HTTP, and
 * how the names of the hello are folded and encoded. Tables of literal replies go through the
 * framing functions, and the status, code, text and length that come back are compared. Native
 * replies are also fed in pieces, the scan offset of one call being handed to the next. The size
 * tests build their input around kMaxReplyBytes, the largest size still accepted. The test on a
 * real server's record is skipped when the shared data is absent.
 */
#include "metadata/cddb/cddb_framing.h"
#include "metadata/stored_text.h"

#include <gtest/gtest.h>

#include <string>

#include "shared_data.h"

namespace {

using S = TFrameStatus;

struct NativeCase {
  const char* name;
  std::string received;
  TFrameStatus status;
  const char* code;
  const char* text;
  size_t length;  // 0: the whole input
};

// Some inputs are decided before their line ends: a lone 4 is rejected, and so is 23, but a lone 2
// can still become 200 or 210 and has to wait. A 200 or 201 is complete at its first CR LF, a 210
// or 211 at its dot line. The text keeps the rest of the status line and the data lines with their
// CR LFs, but not the dot line.
const NativeCase kNativeCases[] = {
    {"greeting", "201 host CDDBP server ready\r\n", S::Complete, "201",
     "host CDDBP server ready\r\n", 0},
    {"bytes of the next response stay", "200 misc 23009605 A / B\r\n230 bye\r\n", S::Complete,
     "200", "misc 23009605 A / B\r\n", 25},
    {"inexact list", "211 Found inexact matches\r\nrock 0d025803 A\r\njazz 0e025803 B\r\n.\r\n",
     S::Complete, "211", "Found inexact matches\r\nrock 0d025803 A\r\njazz 0e025803 B\r\n", 0},
    {"empty list", "211 none\r\n.\r\n", S::Complete, "211", "none\r\n", 0},
    {"the first dot line ends a record", "210 x\r\nA\r\n.\r\nB\r\n.\r\n", S::Complete, "210",
     "x\r\nA\r\n", 13},
    {"status line without text", "200\r\n", S::Complete, "200", "\r\n", 0},
    {"record without its dot line", "210 misc 23009605 entry\r\n# xmcd\r\n", S::NeedMore, "", "",
     0},
    {"one line without its CR LF", "200 misc 23009605 A / B", S::NeedMore, "", "", 0},
    {"LF alone does not end a line", "200 ok\n", S::NeedMore, "", "", 0},
    {"a dot line with LF alone does not end a list", "211 x\r\na\r\n.\n", S::NeedMore, "", "", 0},
    {"nothing yet", "", S::NeedMore, "", "", 0},
    {"first digit only", "2", S::NeedMore, "", "", 0},
    {"greeting 432", "432 No connections allowed\r\n", S::Rejected, "", "", 0},
    {"error class seen in the first byte", "4", S::Rejected, "", "", 0},
    {"server error", "500 Command syntax error\r\n", S::Rejected, "", "", 0},
    {"closing status", "230 host Closing connection.  Goodbye.\r\n", S::Rejected, "", "", 0},
    {"closing status seen in two bytes", "23", S::Rejected, "", "", 0},
};

TEST(NativeFrame, TableOfResponses) {
  for (const NativeCase& c : kNativeCases) {
    SCOPED_TRACE(c.name);
    TNativeFrame frame = ExamineNativeResponse(c.received);
    EXPECT_EQ(frame.Status, c.status);
    EXPECT_EQ(frame.Code, c.code);
    EXPECT_EQ(frame.Text, c.text);
    // Length covers the code and the terminator too, and stops where the next response begins. For
    // the record closed by its first dot line it is 7 + 3 + 3 = 13, with 6 more bytes left in the
    // buffer.
    if (c.status == S::Complete)
      EXPECT_EQ(frame.Length, c.length ? c.length : c.received.size());
  }
}

// Feeds a response in pieces as the glue does and returns the first decision that is not
// NeedMore, with the number of bytes fed by then.
TNativeFrame FeedInPieces(const std::string& response, size_t piece, size_t& fed) {
  // The buffer only grows and is never trimmed, so Scanned stays a valid offset into it for the
  // next call.
  std::string buffer;
  size_t resume = 0;
  for (fed = 0; fed < response.size();) {
    // The last piece may be shorter: 54 bytes in pieces of 7 end with a take of 5. A piece of 0
    // would never advance the loop.
    size_t take = std::min(piece, response.size() - fed);
    buffer.append(response, fed, take);
    fed += take;
    TNativeFrame frame = ExamineNativeResponse(buffer, resume);
    if (frame.Status != S::NeedMore) return frame;
    resume = frame.Scanned;
  }
  // Reached when the bytes run out without a decision; fed then equals the response's size.
  return TNativeFrame{};
}

// One-byte pieces split each CR LF and each dot line between calls, so a resume offset that
// skipped a half-seen terminator would leave the response undecided. They also show that no
// earlier byte completes it: the "TTITLE0=." line ends in a dot but is not a dot line.
TEST(NativeFrame, PiecesGiveTheSameResponseWhenItsLastByteArrives) {
  const std::string responses[] = {
      "200 misc 23009605 Vantrel Demo Ensemble / Test Tones\r\n",
      "211 Found inexact matches\r\nrock 0d025803 A\r\njazz 0e025803 B\r\n.\r\n",
      "210 misc 23009605 entry\r\n# xmcd\r\n#\r\nDTITLE=A / B\r\nTTITLE0=.\r\n.\r\n",
  };
  for (const std::string& response : responses) {
    TNativeFrame whole = ExamineNativeResponse(response);
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{2048}}) {
      SCOPED_TRACE(response.substr(0, 3) + " in pieces of " + std::to_string(piece));
      size_t fed = 0;
      TNativeFrame frame = FeedInPieces(response, piece, fed);
      EXPECT_EQ(frame.Status, S::Complete);
      EXPECT_EQ(fed, response.size());
      EXPECT_EQ(frame.Text, whole.Text);
      EXPECT_EQ(frame.Length, response.size());
    }
  }
}

TEST(NativeFrame, SizeLimit) {
  std::string head = "210 misc 23009605 entry\r\n";
  std::string line = "# padding padding padding padding padding padding padding\r\n";
  std::string record = head;
  while (record.size() + line.size() + 4 <= kMaxReplyBytes) record += line;
  // Fills up to 3 bytes below the limit with an unfinished data line. The ".\r\n" added next
  // brings the size to exactly the limit, yet the dot sits at the end of that line and so ends
  // nothing.
  record.append(kMaxReplyBytes - 3 - record.size(), '#');
  EXPECT_EQ(ExamineNativeResponse(record + ".\r\n").Status, S::NeedMore)
      << "the last data line has no CR LF yet";
  // Makes room for the 5 bytes of "\r\n.\r\n", so the same record is now properly ended and still
  // exactly at the limit.
  record.resize(kMaxReplyBytes - 5);
  record += "\r\n.\r\n";
  ASSERT_EQ(record.size(), kMaxReplyBytes);
  EXPECT_EQ(ExamineNativeResponse(record).Status, S::Complete);

  // One more padding line after the status line puts the record 59 bytes past the limit while its
  // dot line stays in place, so size has to win over completeness.
  std::string over = record;
  over.insert(head.size(), line);
  EXPECT_EQ(ExamineNativeResponse(over).Status, S::TooLarge) << "complete but too large";
  size_t fed = 0;
  EXPECT_EQ(FeedInPieces(over, 2048, fed).Status, S::TooLarge);
  EXPECT_LE(fed, kMaxReplyBytes + 2048) << "the limit ends receiving, not the terminator";
  // The digit 2 matters here: a run of 4s would be rejected for its first byte, whatever its size.
  EXPECT_EQ(ExamineNativeResponse(std::string(kMaxReplyBytes + 1, '2')).Status, S::TooLarge)
      << "a status line that never ends";
}

TEST(NativeFrame, RealServerRecordReply) {
  std::string file;
  if (!ReadSharedFile("cddb/records/server-210-reply-with-data-track_8309a80a.txt", file))
    GTEST_SKIP() << "shared data absent";
  std::string wire;  // as the server sends it: every line ends in CR LF
  for (char c : file) {
    // A file that already has CR LF passes through unchanged. The empty check keeps back() off an
    // empty string when the file opens with a line feed.
    if (c == '\n' && (wire.empty() || wire.back() != '\r')) wire += '\r';
    wire += c;
  }
  TNativeFrame frame = ExamineNativeResponse(wire);
  ASSERT_EQ(frame.Status, S::Complete);
  EXPECT_EQ(frame.Code, "210");
  EXPECT_EQ(frame.Text.rfind("folk 8309a80a CD database entry follows", 0), 0u);
  EXPECT_NE(frame.Text.find("\r\nTTITLE9=Enhanced CD Data\r\n"), std::string::npos);
  // The last 12 bytes are the final data line with its CR LF, which shows that the dot line was
  // left out of the text.
  EXPECT_EQ(frame.Text.substr(frame.Text.size() - 12), "PLAYORDER=\r\n");
  EXPECT_EQ(frame.Length, wire.size());
}

struct HttpCase {
  const char* name;
  std::string reply;
  THttpStatus status;
  const char* code;
  const char* text;
};

// Must stay above kHttpCases: both are initialised at run time in order of definition, and the
// table's entries are built from this string.
const std::string kHead = "HTTP/1.0 200 OK\r\nServer: cddbd\r\nContent-Type: text/plain\r\n\r\n";

// Two status codes are in play. A 500 inside a 200 OK reply is Ok with code "500", while a 407
// from the proxy is NotOk with no code. A record without its dot line is Truncated and gives no
// text, so half a record is not handed on.
const HttpCase kHttpCases[] = {
    {"exact match", kHead + "200 misc 23009605 A / B\r\n", THttpStatus::Ok, "200",
     "misc 23009605 A / B\r\n"},
    {"status line in lower case", "http/1.0 200 OK\r\n\r\n202 No match for disc ID x.\r\n",
     THttpStatus::Ok, "202", "No match for disc ID x.\r\n"},
    {"record", kHead + "210 rock 0d025803 entry\r\n# xmcd\r\nDTITLE=A\r\n.\r\n", THttpStatus::Ok,
     "210", "rock 0d025803 entry\r\n# xmcd\r\nDTITLE=A\r\n"},
    {"a CDDB error status is the caller's to judge", kHead + "500 Command syntax error\r\n",
     THttpStatus::Ok, "500", "Command syntax error\r\n"},
    {"empty body", kHead, THttpStatus::Ok, "", ""},
    {"record cut short", kHead + "210 rock 0d025803 entry\r\n# xmcd\r\nDTIT", THttpStatus::Truncated,
     "", ""},
    {"proxy refusal", "HTTP/1.0 407 Proxy Authentication Required\r\n\r\n<html></html>",
     THttpStatus::NotOk, "", ""},
    {"not found", "HTTP/1.1 404 Not Found\r\n\r\n", THttpStatus::NotOk, "", ""},
    {"no blank after the version", "HTTP/1.0\r\n\r\n", THttpStatus::NotOk, "", ""},
    {"header without its end", "HTTP/1.0 200 OK\r\nServer: cddbd\r\n", THttpStatus::NoHeaderEnd,
     "", ""},
    {"a native greeting", "201 host CDDBP server ready\r\n", THttpStatus::NotHttp, "", ""},
    {"nothing", "", THttpStatus::NotHttp, "", ""},
};

TEST(HttpReply, TableOfReplies) {
  for (const HttpCase& c : kHttpCases) {
    SCOPED_TRACE(c.name);
    THttpReply reply = ExtractHttpReply(c.reply);
    EXPECT_EQ(reply.Status, c.status);
    EXPECT_EQ(reply.Code, c.code);
    EXPECT_EQ(reply.Text, c.text);
  }
}

// A server or proxy that keeps the connection open ends its reply with the length it names.
TEST(HttpReply, LengthOfAWholeReply) {
  const std::string body = "210 misc 23009605 entry\r\n# xmcd\r\n.\r\n";
  const std::string status = "HTTP/1.1 200 OK\r\n";
  // A marker of its own, since 0 is a real body length: "Content-Length: 0" must give the size of
  // the head, not 0.
  constexpr size_t kEndsAtClose = ~size_t{0};
  struct Case {
    const char* name;
    std::string head;  // up to and including the empty line
    std::string rest;
    size_t body_length;
  };
  // The result comes from the header and not from the bytes at hand, so it is the same while the
  // body is still coming. Repeated lengths count if they agree: 57 bytes of head and a length of 3
  // give 60. A length that is malformed, contradictory or too large is treated as if none were
  // named.
  const Case cases[] = {
      {"named length, body complete", status + "Content-Length: 39\r\n\r\n", body, 39},
      {"named length, body still coming", status + "Content-Length: 39\r\n\r\n",
       body.substr(0, 10), 39},
      {"bytes past the named length are not part of it", status + "Content-Length: 39\r\n\r\n",
       body + "junk", 39},
      {"field name in any case, blanks around the value",
       status + "cOnTeNt-LeNgTh:\t 39 \r\n\r\n", body, 39},
      {"among other fields",
       status + "Server: x\r\nContent-Length: 0\r\nConnection: keep-alive\r\n\r\n", "", 0},
      {"the same length twice", status + "Content-Length: 3\r\nContent-Length: 3\r\n\r\n", "abc",
       3},
      {"no length: the reply ends at the close", status + "Server: x\r\n\r\n", body,
       kEndsAtClose},
      {"status line only", status + "\r\n", body, kEndsAtClose},
      {"the status line is no field", "Content-Length: 3\r\n\r\n", "abc", kEndsAtClose},
      {"a length that is not a number", status + "Content-Length: 3x\r\n\r\n", "abc",
       kEndsAtClose},
      {"a negative length", status + "Content-Length: -3\r\n\r\n", "", kEndsAtClose},
      {"an empty length", status + "Content-Length:\r\n\r\n", "", kEndsAtClose},
      {"lengths that disagree", status + "Content-Length: 3\r\nContent-Length: 4\r\n\r\n", "abcd",
       kEndsAtClose},
      {"a length past the reply limit", status + "Content-Length: 99999999999999999999\r\n\r\n", "",
       kEndsAtClose},
      {"a longer field name", status + "Content-Length-X: 3\r\n\r\n", "abc", kEndsAtClose},
  };
  for (const Case& c : cases) {
    // HttpReplyLength returns 0 when no usable length is named, and also while the header is
    // incomplete.
    size_t expected = c.body_length == kEndsAtClose ? 0 : c.head.size() + c.body_length;
    EXPECT_EQ(HttpReplyLength(c.head + c.rest), expected) << c.name;
  }
  EXPECT_EQ(HttpReplyLength(status + "Content-Length: 39\r\n"), 0u) << "header not complete yet";
}

TEST(HttpReply, SizeLimit) {
  EXPECT_FALSE(ReplyTooLarge(kMaxReplyBytes));
  EXPECT_TRUE(ReplyTooLarge(kMaxReplyBytes + 1));
  // The reply is given its dot line below, so it cannot pass for a truncated one and its size
  // alone is at fault.
  std::string body = "210 misc 23009605 entry\r\n";
  body.append(kMaxReplyBytes, '#');
  EXPECT_EQ(ExtractHttpReply(kHead + body + "\r\n.\r\n").Status, THttpStatus::TooLarge);
}

TEST(Hello, NamesAndEncoding) {
  EXPECT_EQ(HelloUserName("John Q Public"), "john_q_public");
  EXPECT_EQ(HelloUserName("\xC4LVAR"), "\xC4lvar") << "only ASCII letters fold";
  EXPECT_EQ(HelloHostName("My Desk PC"), "My_Desk_PC") << "host names keep their case";

  EXPECT_EQ(PercentEncode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(PercentEncode("a+b&c=d%e/f?g#h i"), "a%2Bb%26c%3Dd%25e%2Ff%3Fg%23h%20i");
  // The explicit length of 7 keeps the NUL in the string; without it the literal would end there
  // and "%00" would go untested.
  EXPECT_EQ(PercentEncode(std::string("j\xF6rg\r\n\0", 7)), "j%F6rg%0D%0A%00");
  EXPECT_EQ(PercentEncode(""), "");

  EXPECT_EQ(HttpHelloValue("user1", "pc1", "Vantrel_plugin_for_ZovorUruvid", "3.00"),
            "user1+pc1+Vantrel_plugin_for_ZovorUruvid+3.00");
  // Folding comes first, then encoding: "J\xF6rg M" becomes "j\xF6rg_m" and then "j%F6rg_m". The
  // "+" signs between the fields are added unencoded, while one inside a value would become %2B,
  // so the four fields stay apart.
  EXPECT_EQ(HttpHelloValue(HelloUserName("J\xF6rg M"), HelloHostName("pc&1"), "c", "1"),
            "j%F6rg_m+pc%261+c+1");
}

}  // namespace
