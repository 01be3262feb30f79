/*
 * Computes the digest with a CryptoAPI provider and hash object, each released on every path once
 * it has been created.
 */
#include "disc/sha1_digest.h"

#include <windows.h>
#include <wincrypt.h>

bool Sha1Digest(std::string_view data, TSha1Digest& digest) {
  HCRYPTPROV provider = 0;
  // CRYPT_VERIFYCONTEXT works without a stored key container, which plain hashing does not need.
  if (!CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
    return false;
  bool done = false;
  HCRYPTHASH hash = 0;
  if (CryptCreateHash(provider, CALG_SHA1, 0, 0, &hash)) {
    DWORD size = static_cast<DWORD>(digest.size());
    // size goes in as the buffer's 20 bytes and comes back as the number written.
    done = CryptHashData(hash, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()), 0) &&
           CryptGetHashParam(hash, HP_HASHVAL, digest.data(), &size, 0) && size == digest.size();
    CryptDestroyHash(hash);
  }
  CryptReleaseContext(provider, 0);
  return done;
}
