#include "device/cd_text_request.h"

#include <algorithm>

namespace {

constexpr uint32_t kHeaderBytes = 4;
constexpr uint32_t kPackBytes = 18;

}  // namespace

bool ReadCdTextAnswer(const TCdTextRequest& request, std::vector<uint8_t>& packs) {
  packs.clear();
  uint8_t header[kHeaderBytes] = {};
  uint32_t received = 0;
  if (!request(header, kHeaderBytes, received) || received < 2) return false;
  // The data length counts the bytes after itself.
  uint32_t announced = 2u + (uint32_t{header[0]} << 8 | header[1]);
  uint32_t wanted = std::min<uint32_t>(announced, kCdTextMaxAnswerBytes);
  if (wanted < kHeaderBytes + kPackBytes) return true;
  wanted = kHeaderBytes + (wanted - kHeaderBytes) / kPackBytes * kPackBytes;
  std::vector<uint8_t> answer(wanted, 0);
  if (!request(answer.data(), static_cast<uint16_t>(wanted), received)) return false;
  // A drive may deliver less than it announced (the disc changed between the
  // two requests): only whole packs it wrote count.
  uint32_t got = std::min(received, wanted);
  if (got < kHeaderBytes) return true;
  uint32_t pack_bytes = (got - kHeaderBytes) / kPackBytes * kPackBytes;
  packs.assign(answer.begin() + kHeaderBytes, answer.begin() + kHeaderBytes + pack_bytes);
  return true;
}
