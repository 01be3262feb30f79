#include "wav_ripper.h"

#include <cstdio>
#include <vector>

#include "progress_bar.h"
#include "track_list.h"
#include "wav_writer.h"
#include "win32/extended_read_client.h"

namespace {

// What the tool asks for at a time: 16 sectors. Larger pieces gain nothing
// measurable; the plug-in reads the drive in its own blocks whatever is asked.
constexpr size_t kPiece = 16 * 2352;
constexpr DWORD kRedrawMs = 100;
constexpr uint64_t kBytesPerSecond = 176400;

// The read's kill switch, set by Ctrl+C.
volatile LONG g_kill = 0;

BOOL WINAPI OnBreak(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  InterlockedExchange(&g_kill, 1);
  return TRUE;
}

int Milliseconds(uint64_t bytes) { return static_cast<int>(bytes * 1000 / kBytesPerSecond); }

std::string FullPath(const std::string& path) {
  std::vector<char> full(32768);
  DWORD length = GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length == 0 || length >= full.size()) return path;
  return std::string(full.data(), length);
}

}  // namespace

bool RipToWav(RecordingHost& host, HMODULE plugin, const RipRequest& request) {
  ExtendedReadClient client(plugin);
  if (!client.Complete()) {
    std::fprintf(stderr, "vantrel-host: the plug-in has no extended read\n");
    return false;
  }
  std::string title;
  int length_ms = 0;
  host.TrackInfo(request.track_name.c_str(), title, length_ms);
  std::printf("ripping %s: %s (%s) into %s\n", request.track_name.c_str(), title.c_str(),
              MinutesSeconds(length_ms).c_str(), request.wav_path.c_str());
  std::fflush(stdout);  // before the progress bar on stderr

  int size = 0, bits = 0, channels = 0, rate = 0;
  intptr_t handle = client.open(request.track_name.c_str(), &size, &bits, &channels, &rate);
  if (!handle) {
    std::fprintf(stderr, "vantrel-host: %s cannot be read (no such audio track, or no drive interface reads it)\n",
                 request.track_name.c_str());
    return false;
  }
  WavWriter wav;
  if (!wav.Open(request.wav_path)) {
    client.close(handle);
    std::fprintf(stderr, "vantrel-host: cannot write %s\n", request.wav_path.c_str());
    return false;
  }

  InterlockedExchange(&g_kill, 0);
  SetConsoleCtrlHandler(OnBreak, TRUE);
  uint64_t done = 0;
  bool write_failed = false;
  DWORD drawn = GetTickCount() - kRedrawMs;
  size_t last = client.ReadToEnd(
      handle, kPiece,
      [&](const uint8_t* data, size_t bytes) {
        if (!wav.Write(data, bytes)) write_failed = true;
        done += bytes;
        if (GetTickCount() - drawn < kRedrawMs) return;
        drawn = GetTickCount();
        DrawProgress(Milliseconds(done), length_ms);
      },
      reinterpret_cast<int*>(const_cast<LONG*>(&g_kill)));
  SetConsoleCtrlHandler(OnBreak, FALSE);
  client.close(handle);

  bool stopped = g_kill != 0;
  bool whole = last == 0 && !stopped && done == static_cast<uint64_t>(size);
  if (whole) DrawProgress(length_ms, length_ms);
  std::fprintf(stderr, "\n");
  bool written = wav.Close() && !write_failed;
  if (!whole || !written) {
    std::remove(request.wav_path.c_str());  // never a shortened file
    if (last == kExtendedReadError)
      std::fprintf(stderr, "vantrel-host: a sector after %s cannot be read; no file written\n",
                   MinutesSeconds(Milliseconds(done)).c_str());
    else if (stopped)
      std::fprintf(stderr, "vantrel-host: stopped; no file written\n");
    else if (!written)
      std::fprintf(stderr, "vantrel-host: writing %s failed\n", request.wav_path.c_str());
    else
      std::fprintf(stderr, "vantrel-host: the track ended after %llu of %d bytes; no file written\n",
                   static_cast<unsigned long long>(done), size);
    return false;
  }
  std::printf("%s: %u bytes of audio (%s)\n", FullPath(request.wav_path).c_str(), wav.DataBytes(),
              MinutesSeconds(Milliseconds(wav.DataBytes())).c_str());
  return true;
}
