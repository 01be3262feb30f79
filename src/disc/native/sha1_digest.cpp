/*
 * Hashes the whole input in one pass through a nettle context on the stack, so the result is true
 * every time.
 */
#include "disc/sha1_digest.h"

#include <nettle/sha1.h>

bool Sha1Digest(std::string_view data, TSha1Digest& digest) {
  sha1_ctx context;
  sha1_init(&context);
  sha1_update(&context, data.size(), reinterpret_cast<const uint8_t*>(data.data()));
  sha1_digest(&context, digest.size(), digest.data());
  return true;
}
