/*
 * Finds where a CDDB reply ends and separates its status code from its text, for the native
 * dialogue and for HTTP, and encodes the names and words the client sends. Native bytes are
 * examined again as the buffer grows, with the search position handed back to the caller, since
 * nothing is remembered here. For HTTP, HttpReplyLength tells when to stop receiving and
 * ExtractHttpReply then takes the whole reply apart. Both paths share the rule that a second
 * status digit of 1 announces data lines.
 */
#include "metadata/cddb/cddb_framing.h"

#include <algorithm>

#include "common/common.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kListEnd = "\r\n.\r\n";
// The status is three characters; the status line's own CR LF can start no earlier.
constexpr size_t kStatusLength = 3;

bool HasDataLines(std::string_view code) { return code.size() >= 2 && code[1] == '1'; }

// The text starts after the status and its blank, but never past the status line's end.
size_t TextStart(std::string_view response) {
  // Without a line end, find gives npos and the size takes over, so the result is a valid substr
  // position even for a body shorter than a status. For "210\r\n" the result is 3, not 4, which
  // keeps the CR LF in the text.
  size_t line_end = response.find(kLineEnd, kStatusLength);
  return std::min<size_t>(kStatusLength + 1, std::min(line_end, response.size()));
}

}  // namespace

TNativeFrame ExamineNativeResponse(std::string_view received, size_t resume) {
  TNativeFrame frame;
  // One byte is enough to reject, so the caller need not wait for the rest of the line. Length
  // stays 0: the rejected bytes are not measured for removal.
  if (!received.empty() && (received[0] == '4' || received[0] == '5')) {
    frame.Status = TFrameStatus::Rejected;
    return frame;
  }
  if (received.size() >= 2 && received[1] == '3') {
    frame.Status = TFrameStatus::Rejected;
    return frame;
  }
  if (received.size() < kStatusLength) return frame;

  std::string_view code = received.substr(0, kStatusLength);
  std::string_view terminator = HasDataLines(code) ? kListEnd : kLineEnd;
  // The size check above guarantees the clamp's bounds are in order. Starting at 3 lets the status
  // line's own CR LF open the list end, so "210\r\n.\r\n" is a complete, empty list.
  size_t at = received.find(terminator, std::clamp(resume, kStatusLength, received.size()));
  if (at == std::string_view::npos) {
    if (ReplyTooLarge(received.size())) {
      frame.Status = TFrameStatus::TooLarge;
    } else {
      // A terminator that has begun to arrive starts within its own length of the end.
      size_t tail = std::min(received.size(), terminator.size() - 1);
      // With 100 bytes and the five-byte list end, the search resumes at 96: a terminator starting
      // at 95 or before would already have been found.
      frame.Scanned = std::max(kStatusLength, received.size() - tail);
    }
    return frame;
  }
  size_t length = at + terminator.size();
  // The limit is checked again because the terminator may have arrived in the same chunk that
  // passed it.
  if (ReplyTooLarge(length)) {
    frame.Status = TFrameStatus::TooLarge;
    return frame;
  }

  // A list or record keeps the CR LF of its last data line; a one-line text keeps its own.
  size_t text_end = at + kLineEnd.size();
  // For "210 ok\r\nA=1\r\n.\r\n" the terminator is found at 11, so Text is bytes 4 to 12,
  // "ok\r\nA=1\r\n", and Length is 16. The rest of the status line stays in front of the data, and
  // readers of Text must skip it.
  size_t text_start = TextStart(received);
  frame.Status = TFrameStatus::Complete;
  frame.Code = std::string(code);
  frame.Text = std::string(received.substr(text_start, text_end - text_start));
  frame.Length = length;
  return frame;
}

namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The Content-Length of a header; false when it has none, one that is not a plain decimal
// number, or several that disagree.
bool ContentLength(std::string_view header, size_t& length) {
  constexpr std::string_view kName = "content-length:";
  bool found = false;
  for (size_t line_start = 0; line_start < header.size();) {
    size_t line_end = std::min(header.find(kLineEnd, line_start), header.size());
    std::string_view line = header.substr(line_start, line_end - line_start);
    line_start = line_end + kLineEnd.size();
    if (line.size() < kName.size() || !AsciiEqualNoCase(line.substr(0, kName.size()), kName))
      continue;
    std::string_view digits = TrimBlanks(line.substr(kName.size()));
    int64_t value = 0;
    // The digit test refuses signs and inner blanks before parsing. A length beyond the range
    // counts as unreadable, so the caller goes on receiving until its own size limit stops it.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos ||
        !ParseDecimalInRange(digits, 0, static_cast<int64_t>(kMaxReplyBytes) + 1, value))
      return false;
    // Repeated fields with the same value are accepted.
    if (found && length != static_cast<size_t>(value)) return false;
    length = static_cast<size_t>(value);
    found = true;
  }
  return found;
}

}  // namespace

size_t HttpReplyLength(std::string_view received) {
  size_t header_end = received.find(kHeaderEnd);
  if (header_end == std::string_view::npos) return 0;
  // The status line is no header field.
  size_t first_field = std::min(received.find(kLineEnd), header_end) + kLineEnd.size();
  size_t body_length = 0;
  // With no header fields, the status line's CR LF is the first half of the empty line, and the
  // substr length below would wrap around; "HTTP/1.0 200 OK\r\n\r\n" gives 17 >= 17 and returns 0.
  if (first_field >= header_end + kLineEnd.size() ||
      !ContentLength(received.substr(first_field, header_end - first_field), body_length))
    return 0;
  // This may exceed what has been received, so the caller compares it with its buffer size. Even a
  // Content-Length of 0 gives a nonzero result, distinct from "unknown".
  return header_end + kHeaderEnd.size() + body_length;
}

THttpReply ExtractHttpReply(std::string_view reply) {
  THttpReply result;
  if (ReplyTooLarge(reply.size())) {
    result.Status = THttpStatus::TooLarge;
    return result;
  }
  if (reply.size() < 5 || !AsciiEqualNoCase(reply.substr(0, 5), "HTTP/")) {
    result.Status = THttpStatus::NotHttp;
    return result;
  }
  size_t blank = reply.find(' ');
  if (blank == std::string_view::npos || reply.substr(blank + 1, 3) != "200") {
    result.Status = THttpStatus::NotOk;
    return result;
  }
  size_t header_end = reply.find("\r\n\r\n");
  if (header_end == std::string_view::npos) {
    result.Status = THttpStatus::NoHeaderEnd;
    return result;
  }

  std::string_view body = reply.substr(header_end + 4);
  std::string_view code = body.substr(0, kStatusLength);
  size_t text_start = TextStart(body);
  // A one-line answer keeps everything to the end of the body, its line end included.
  size_t text_end = body.size();
  if (HasDataLines(code)) {
    // Without its "." line the body was cut short: taking it would store part of a record.
    size_t at = body.find(kListEnd, std::min(kStatusLength, body.size()));
    if (at == std::string_view::npos) {
      result.Status = THttpStatus::Truncated;
      return result;
    }
    // The last data line keeps its CR LF, as in a native frame; the "." line and whatever follows
    // are dropped.
    text_end = at + kLineEnd.size();
  }
  result.Status = THttpStatus::Ok;
  result.Code = std::string(code);
  result.Text = std::string(body.substr(text_start, text_end - text_start));
  return result;
}

namespace {

// Blanks separate the words of a hello, so "My PC" must become "My_PC" to remain one word.
std::string BlanksToUnderscores(std::string_view text) {
  std::string result(text);
  std::replace(result.begin(), result.end(), ' ', '_');
  return result;
}

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string HelloHostName(std::string_view host) { return BlanksToUnderscores(host); }

std::string HelloUserName(std::string_view user) {
  return BlanksToUnderscores(AsciiLowerCase(user));
}

std::string PercentEncode(std::string_view text) {
  static const char kHexDigits[] = "0123456789ABCDEF";
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    // Unsigned, so that the shift below gives an index from 0 to 15 for bytes from 0x80 up as
    // well.
    unsigned char byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte)) {
      result += c;
    } else {
      result += '%';
      result += kHexDigits[byte >> 4];
      result += kHexDigits[byte & 0x0F];
    }
  }
  return result;
}

std::string HttpHelloValue(std::string_view user, std::string_view host,
                           std::string_view client_name, std::string_view client_version) {
  // A "+" inside a part becomes "%2B", so the literal ones added here remain the only separators.
  return PercentEncode(user) + "+" + PercentEncode(host) + "+" + PercentEncode(client_name) +
         "+" + PercentEncode(client_version);
}
