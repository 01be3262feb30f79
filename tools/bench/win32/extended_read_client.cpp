/*
 * Looks up the plug-in's extended read exports and calls them to read a track. ReadToEnd works on
 * a handle that the caller opens and closes, while ReadPiece opens, seeks, reads and closes its
 * own. Neither checks the function pointers, so Complete() must hold first.
 */
#include "win32/extended_read_client.h"

namespace {

template <typename Function>
void Find(HMODULE module, const char* name, Function& function) {
  function = module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace

ExtendedReadClient::ExtendedReadClient(HMODULE plugin) {
  Find(plugin, "winampGetExtendedRead_open", open);
  Find(plugin, "winampGetExtendedRead_openW", openW);
  Find(plugin, "winampGetExtendedRead_getData", getData);
  Find(plugin, "winampGetExtendedRead_setTime", setTime);
  Find(plugin, "winampGetExtendedRead_close", close);
}

size_t ExtendedReadClient::ReadToEnd(intptr_t handle, size_t piece, const PcmTaker& take, int* killswitch) const {
  std::vector<char> chunk(piece);
  for (;;) {
    size_t got = getData(handle, chunk.data(), piece, killswitch);
    // Tested before take, because the error value used as a byte count would run far past the
    // chunk.
    if (got == 0 || got == kExtendedReadError) return got;
    take(reinterpret_cast<const uint8_t*>(chunk.data()), got);
  }
}

// Bytes that came before an error stay in pcm, so only the returned value tells a whole track from
// a broken one.
size_t ExtendedReadClient::ReadToEnd(intptr_t handle, size_t piece, std::vector<uint8_t>& pcm,
                                     int* killswitch) const {
  return ReadToEnd(
      handle, piece, [&pcm](const uint8_t* data, size_t bytes) { pcm.insert(pcm.end(), data, data + bytes); },
      killswitch);
}

bool ExtendedReadClient::ReadPiece(const char* name, uint32_t first_sector, uint8_t* pcm, size_t bytes) const {
  int size = 0, bits = 0, channels = 0, rate = 0;
  intptr_t handle = open(name, &size, &bits, &channels, &rate);
  if (!handle) return false;
  size_t got = 0;
  // There are 75 sectors to a second: sector 3 gives 40 ms exactly, while sector 4 would be cut
  // from 53.3 to 53.
  if (setTime(handle, static_cast<int>(first_sector * 1000 / 75)))
    while (got < bytes) {
      size_t piece = getData(handle, reinterpret_cast<char*>(pcm + got), bytes - got, nullptr);
      if (piece == 0 || piece == kExtendedReadError) break;
      got += piece;
    }
  close(handle);
  return got == bytes;
}
