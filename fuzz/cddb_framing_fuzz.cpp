// Server replies are untrusted bytes: framing them must stay in bounds, and feeding a
// response in two pieces must decide exactly as feeding it whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/cddb/cddb_framing.h"
#include "metadata/stored_text.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// Scanned is left out on purpose: it tells where a later call may resume, so it may differ between
// a resumed and a whole examination.
bool SameFrame(const TNativeFrame& a, const TNativeFrame& b) {
  return a.Status == b.Status && a.Code == b.Code && a.Text == b.Text && a.Length == b.Length;
}

void CheckNative(std::string_view bytes, size_t split) {
  TNativeFrame whole = ExamineNativeResponse(bytes);
  if (whole.Status == TFrameStatus::Complete) {
    Require(whole.Code.size() == 3 && whole.Length <= bytes.size());
    Require(whole.Text.size() < whole.Length);
    Require(bytes.substr(whole.Length - 2, 2) == "\r\n");
  }
  TNativeFrame first = ExamineNativeResponse(bytes.substr(0, split));
  // Only a prefix that asks for more is continued; the second call gets all the bytes again, with
  // Scanned as the place to resume from.
  if (first.Status == TFrameStatus::NeedMore) {
    Require(first.Scanned <= split || split < 3);
    Require(SameFrame(ExamineNativeResponse(bytes, first.Scanned), whole));
  }
}

void CheckHttp(std::string_view bytes) {
  THttpReply reply = ExtractHttpReply(bytes);
  if (reply.Status == THttpStatus::Ok) Require(reply.Code.size() <= 3 && reply.Text.size() <= bytes.size());
  // A named length is known as soon as the header is in, and never ends inside it.
  size_t length = HttpReplyLength(bytes);
  if (length != 0) {
    // Without a blank line find gives npos, and npos + 4 wraps to 3, so the body_start >= 4 test
    // below also proves that the header's end was found.
    size_t body_start = bytes.find("\r\n\r\n") + 4;
    Require(body_start >= 4 && length >= body_start && length - body_start <= kMaxReplyBytes);
    Require(HttpReplyLength(bytes.substr(0, body_start)) == length);
  }
}

void CheckTexts(std::string_view bytes) {
  std::string encoded = PercentEncode(bytes);
  // Bytes from 0x80 up fail here whether char is signed (negative) or unsigned (above 0x7F).
  for (char c : encoded) Require(c > 0x20 && c < 0x7F && c != '+' && c != '&');
  for (char c : DropControlCharacters(bytes)) {
    unsigned char byte = static_cast<unsigned char>(c);
    Require(byte >= 0x20 && byte != 0x7F);
  }
  std::string user = HelloUserName(bytes);
  Require(user.size() == bytes.size() && user.find(' ') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The modulus is one more than the length so that the split can also fall at the very end: with
  // 10 bytes, 21 % 11 gives 10.
  size_t split = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);
  CheckNative(bytes, split);
  CheckHttp(bytes);
  CheckTexts(bytes);
  return 0;
}
