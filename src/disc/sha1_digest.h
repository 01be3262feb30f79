// SHA-1 of a byte string, from a well-kept implementation rather than our
// own: the system's crypto API in the Windows build (win32/sha1_digest.cpp),
// the nettle library in the native build (native/sha1_digest.cpp). Safe on
// any thread. False when the implementation is not available.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

using TSha1Digest = std::array<uint8_t, 20>;

bool Sha1Digest(std::string_view data, TSha1Digest& digest);
