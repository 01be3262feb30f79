/*
 * Tells an image's type from its bytes or from a name, and gives the extension for a type. The
 * byte checks look at the size and the leading bytes only and decode nothing. What no check
 * accepts ends as None, which callers take as a refusal.
 */
#include "metadata/cover_art/cover_image.h"

#include "common/common.h"

namespace {

// SOI, then the first marker's 0xFF and a marker code.
bool IsJpeg(std::string_view bytes) {
  // The cast matters where char is signed: 0xE0 would compare as a negative number and fail the
  // range test.
  return bytes.size() >= 4 && bytes.substr(0, 3) == "\xFF\xD8\xFF" &&
         static_cast<unsigned char>(bytes[3]) >= 0xC0 && static_cast<unsigned char>(bytes[3]) != 0xFF;
}

// The eight-byte signature, then the IHDR chunk a PNG must start with.
bool IsPng(std::string_view bytes) {
  constexpr std::string_view kSignature("\x89PNG\r\n\x1A\n", 8);
  // The length is explicit because the text begins with zero bytes, which would otherwise end it
  // at once.
  constexpr std::string_view kHeaderChunk("\0\0\0\x0DIHDR", 8);
  // 33 bytes are the signature (8) and a whole IHDR chunk: length 4, name 4, data 13, CRC 4.
  return bytes.size() >= 33 && bytes.substr(0, 8) == kSignature && bytes.substr(8, 8) == kHeaderChunk;
}

}  // namespace

TCoverType CoverTypeOf(std::string_view bytes) {
  if (bytes.size() > kMaxCoverBytes) return TCoverType::None;
  if (IsJpeg(bytes)) return TCoverType::Jpeg;
  if (IsPng(bytes)) return TCoverType::Png;
  return TCoverType::None;
}

const char* CoverExtension(TCoverType type) {
  switch (type) {
    case TCoverType::Jpeg:
      return "jpg";
    case TCoverType::Png:
      return "png";
    default:
      return "";
  }
}

TCoverType CoverTypeOfName(std::string_view name) {
  std::string lower = AsciiLowerCase(name);
  std::string_view type = lower;
  // The prefix goes before the dot: "image/jpeg" leaves "jpeg", ".JPG" leaves "jpg".
  if (type.substr(0, 6) == "image/") type.remove_prefix(6);
  if (type.substr(0, 1) == ".") type.remove_prefix(1);
  if (type == "jpg" || type == "jpeg") return TCoverType::Jpeg;
  if (type == "png") return TCoverType::Png;
  return TCoverType::None;
}
