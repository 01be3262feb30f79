/*
 * Copies one track from the plug-in's extended read into a WAV file and sums it for AccurateRip on
 * the way. RipToWav opens the track first and the output second, then lets ReadToEnd hand each
 * piece to a callback that writes, checksums and counts it. Ctrl+C reaches the read through
 * g_kill, which the console handler sets and the read is given by pointer. Only after the read has
 * ended and the handle is closed is the result judged, and the temporary file either replaces the
 * target or is deleted.
 */
#include "wav_ripper.h"

#include <cstdio>
#include <vector>

#include "common/win32/ansi_text.h"
#include "disc/secure_read_report.h"
#include "progress_bar.h"
#include "time_text.h"
#include "tool_output.h"
#include "track_tags.h"
#include "wav_output.h"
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
  // FALSE passes other events, such as closing the console, to the next handler; TRUE keeps Ctrl+C
  // from ending the process, so RipToWav can still delete its temporary file.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  InterlockedExchange(&g_kill, 1);
  return TRUE;
}

// Multiplies in 64 bits before dividing, so fractions of a second survive: one piece of 37632
// bytes gives 213 ms.
int Milliseconds(uint64_t bytes) { return static_cast<int>(bytes * 1000 / kBytesPerSecond); }

std::string FullPath(const std::string& path) {
  std::vector<wchar_t> full(32768);
  DWORD length = GetFullPathNameW(WideFromUtf8(path).c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // On a buffer that is too small the call returns the size needed, not a length written, so both
  // that and 0 fall back to the path as given.
  if (length == 0 || length >= full.size()) return path;
  return Utf8FromWide(std::wstring_view(full.data(), length));
}

// Which sector stopped the read. The extended read fails the whole block
// that holds it, so where delivery stopped is only a bound; a secure read's
// report names the sector itself (as mm:ss.ff after "never agreed (at ").
std::string UnreadSector(HMODULE plugin, const std::string& track_name, uint64_t delivered) {
  const std::string report = TrackField(plugin, track_name, kSecureReadField).value_or("");
  const std::string marker = " never agreed (at ";
  const size_t at = report.find(marker);
  // The length check keeps a report cut off inside the time from yielding half a position.
  if (at != std::string::npos && report.size() >= at + marker.size() + 8)
    return "the sector at " + report.substr(at + marker.size(), 8);
  return "a sector after " + MinutesSeconds(Milliseconds(delivered));
}

}  // namespace

bool RipToWav(HMODULE plugin, const RipRequest& request, TAccurateRipSums& sums) {
  ExtendedReadClient client(plugin);
  if (!client.Complete()) {
    Complain("the plug-in has no extended read");
    return false;
  }
  const int length_ms = request.length_ms;
  Say("ripping " + request.track_name + ": " + request.title + " (" + MinutesSeconds(length_ms) + ") into " +
      request.wav_path + "\n");

  int size = 0, bits = 0, channels = 0, rate = 0;
  intptr_t handle = client.open(request.track_name.c_str(), &size, &bits, &channels, &rate);
  if (!handle) {
    Complain(request.track_name + " cannot be read: no drive interface reads it");
    return false;
  }
  WavOutput output;
  WavWriter& wav = output.Wav();
  if (!output.Open(request.wav_path)) {
    client.close(handle);
    Complain("cannot write " + request.wav_path);
    return false;
  }

  TAccurateRipChecksum checksum;
  // Four bytes make one stereo sample of 16 bits, so a sector of 2352 bytes counts as 588.
  checksum.Start(static_cast<uint32_t>(size / 4), request.first_audio_track, request.last_audio_track);
  // Cleared before the handler goes in: a stop left over from an earlier rip would end this one.
  InterlockedExchange(&g_kill, 0);
  SetConsoleCtrlHandler(OnBreak, TRUE);
  uint64_t done = 0;
  bool write_failed = false;
  // Backdated by one interval so that the first piece draws the bar at once.
  DWORD drawn = GetTickCount() - kRedrawMs;
  size_t last = client.ReadToEnd(
      handle, kPiece,
      [&](const uint8_t* data, size_t bytes) {
        if (!wav.Write(data, bytes)) write_failed = true;
        checksum.Add(data, bytes);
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
  EndProgress();
  // Replace runs only for a whole track with no failed write; if it fails it has already
  // discarded, and the Discard below does nothing.
  bool written = whole && !write_failed && output.Replace();
  if (!whole || !written) {
    output.Discard();  // never a shortened file, and what was there stays
    if (last == kExtendedReadError)
      Complain(UnreadSector(plugin, request.track_name, done) + " cannot be read; no file written");
    else if (stopped)
      Complain("stopped; no file written");
    else if (!written)
      Complain("writing " + request.wav_path + " failed");
    else
      Complain("the track ended after " + std::to_string(done) + " of " + std::to_string(size) +
               " bytes; no file written");
    return false;
  }
  Say(FullPath(request.wav_path) + ": " + std::to_string(wav.DataBytes()) + " bytes of audio (" +
      MinutesSeconds(Milliseconds(wav.DataBytes())) + ")\n");
  // Set only on success; after a failure the caller's sums are as they were.
  sums = checksum.Sums();
  return true;
}
