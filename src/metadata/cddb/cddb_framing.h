// Framing of CDDB server replies, and the texts the client sends, as plain functions over
// bytes. No socket here: the lookup thread's glue receives and sends, these decide.
//
// Native dialogue. The glue keeps one buffer per connection. For each response:
//
//   size_t resume = 0;
//   for (;;) {
//     TNativeFrame frame = ExamineNativeResponse(buffer, resume);
//     if (frame.Status == TFrameStatus::Complete) {
//       ResponseCode = frame.Code; ResponseText = frame.Text;
//       buffer.erase(0, frame.Length);        // what follows belongs to the next response
//       return true;
//     }
//     if (frame.Status != TFrameStatus::NeedMore) return false;   // Rejected or TooLarge
//     resume = frame.Scanned;
//     int got = recv(socket, chunk, 2048, 0);
//     if (got <= 0) return false;               // closed or failed before the end
//     buffer.append(chunk, got);
//   }
//
// A rejected response leaves ResponseCode and ResponseText as they were.
//
// HTTP. The glue receives 2048 bytes at a time into one buffer until the reply is whole:
// HttpReplyLength(buffer) bytes once the header names a Content-Length (servers and proxies
// may keep the connection open after it), else when recv returns 0. It fails on a receive
// error or when ReplyTooLarge(buffer.size()) becomes true, and then calls
// ExtractHttpReply on the whole reply.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "metadata/lookup_limits.h"

enum class TFrameStatus {
  NeedMore,  // no complete response yet: receive more
  Complete,  // Code, Text and Length are set
  Rejected,  // error status (first digit 4 or 5) or closing status (second digit 3)
  TooLarge,  // more than kMaxReplyBytes without a complete response of that size
};

struct TNativeFrame {
  TFrameStatus Status = TFrameStatus::NeedMore;
  // The three status characters.
  std::string Code;
  // The text after the status and its blank. For a status whose second digit is 1 (a list
  // or a record follows), all data lines, each with its CR LF, without the "." line; else
  // the rest of the status line including its CR LF.
  std::string Text;
  // Bytes of the buffer that this response occupies, terminator included.
  size_t Length = 0;
  // With NeedMore: where the next call may resume the search for the terminator.
  size_t Scanned = 0;
};

// Looks at the bytes of one native response received so far (the response starts at the
// first byte). `resume` is the previous call's Scanned for the same, grown buffer, or 0.
TNativeFrame ExamineNativeResponse(std::string_view received, size_t resume = 0);

enum class THttpStatus {
  Ok,           // Code and Text are set
  NotHttp,      // the reply does not begin with "HTTP/" (any case)
  NotOk,        // the HTTP status is not 200 (a proxy's 407, a 404, ...)
  NoHeaderEnd,  // no empty line after the header
  Truncated,    // a list or record body without its terminating "." line
  TooLarge,     // more than kMaxReplyBytes
};

struct THttpReply {
  THttpStatus Status = THttpStatus::NotHttp;
  // The CDDB status and text in the body, with the meaning of TNativeFrame's. CDDB error
  // statuses are not rejected here: the caller compares Code with what it accepts.
  std::string Code;
  std::string Text;
};

// The length of a whole HTTP reply, from the bytes received so far: its header, the empty
// line and as many body bytes as its Content-Length names. 0 while the header is incomplete,
// and when it names no length or one that does not read: such a reply ends at the close.
size_t HttpReplyLength(std::string_view received);

// Takes a whole HTTP reply apart.
THttpReply ExtractHttpReply(std::string_view reply);

// The local names as every hello carries them: blanks become "_", and the user name is also
// lower-cased (ASCII only). The fallbacks to "unknown" are the glue's.
std::string HelloHostName(std::string_view host);
std::string HelloUserName(std::string_view user);

// Percent-encodes every byte except ASCII letters, digits and "-._~", as "%" and two
// upper-case hexadecimal digits.
std::string PercentEncode(std::string_view text);

// The value of the HTTP request's "hello=" field: user, host, client name and version, each
// percent-encoded, joined by "+". User and host are expected as HelloUserName and
// HelloHostName give them.
std::string HttpHelloValue(std::string_view user, std::string_view host,
                           std::string_view client_name, std::string_view client_version);
