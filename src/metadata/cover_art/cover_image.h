// What the plug-in takes as a disc's cover: a JPEG or a PNG image, known by
// its signature, of bounded size. Portable; any thread. The bytes come from
// the network or from a file the user picked: anything else is refused.
#pragma once

#include <cstddef>
#include <string_view>

// No front cover in the archive comes near this; a bigger answer is dropped
// rather than kept in memory or on disk.
constexpr size_t kMaxCoverBytes = 4u << 20;

enum class TCoverType { None, Jpeg, Png };

// The image's type by its first bytes; None for any other data, for an empty
// one and for one over kMaxCoverBytes.
TCoverType CoverTypeOf(std::string_view bytes);
// "jpg" or "png", the form the host's album-art service and the cache use; "" for None.
const char* CoverExtension(TCoverType type);
// A type as a host or a file name gives it: "jpg", "jpeg", "png", with or
// without a leading dot, or as "image/jpeg", "image/png"; ASCII case ignored.
TCoverType CoverTypeOfName(std::string_view name);
