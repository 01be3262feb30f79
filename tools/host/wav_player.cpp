#include "wav_player.h"

#include <atomic>
#include <cstdio>

#include "progress_bar.h"
#include "track_list.h"
#include "wav_writer.h"

namespace {

// Give up when the plug-in has written nothing for this long.
constexpr DWORD kStallLimitMs = 30000;

// Takes the stream into the WAV file. With a seek, audio written before the
// output was flushed for it belongs to the old position and is left out.
class WavSink : public PcmSink {
 public:
  WavSink(WavWriter& wav, bool wait_for_flush) : wav_(wav), accepting_(!wait_for_flush) {}
  void OnWrite(const uint8_t* data, uint32_t length) override {
    if (!accepting_) return;
    if (!wav_.Write(data, length)) failed_ = true;
    bytes_ += length;
  }
  void OnFlush(int) override { accepting_ = true; }
  uint64_t Bytes() const { return bytes_; }
  bool Failed() const { return failed_; }

 private:
  WavWriter& wav_;
  bool accepting_;  // only touched under the host's lock
  // Read by the host's thread while the reader thread writes.
  std::atomic<uint64_t> bytes_{0};
  std::atomic<bool> failed_{false};
};

bool StopCommandPosted(RecordingHost& host) {
  for (const PostedMessage& posted : host.Messages())
    if (posted.message == WM_COMMAND && posted.wparam == kHostCommandStop) return true;
  return false;
}

}  // namespace

bool PlayToWav(RecordingHost& host, In_Module& module, const PlayRequest& request) {
  std::string title;
  int length = 0;
  host.TrackInfo(request.track_name.c_str(), title, length);
  std::printf("playing %s: %s (%s) into %s\n", request.track_name.c_str(), title.c_str(),
              MinutesSeconds(length).c_str(), request.wav_path.c_str());
  std::fflush(stdout);  // before the progress bar on stderr

  WavWriter wav;
  if (!wav.Open(request.wav_path)) {
    std::fprintf(stderr, "vantrel-host: cannot write %s\n", request.wav_path.c_str());
    return false;
  }
  WavSink sink(wav, request.seek);
  host.ClearRecords();
  host.SetPcmSink(&sink);
  int result = host.Play(request.track_name.c_str());
  if (result != 0) {
    host.SetPcmSink(nullptr);
    wav.Close();
    std::remove(request.wav_path.c_str());  // nothing was played: leave no empty file
    std::fprintf(stderr, "vantrel-host: Play failed (%d%s)\n", result,
                 result == -1 ? ": no such track" : result == -2 ? ": the drive did not start playing" : "");
    return false;
  }
  if (request.seek) module.SetOutputTime(request.seek_ms);
  int track_ms = module.GetLength();

  bool ended = false;
  uint64_t last_bytes = 0;
  DWORD last_progress = GetTickCount();
  for (;;) {
    if (host.WaitForMessage(kHostMessageEndOfTrack, 100)) {
      ended = true;
      break;
    }
    if (StopCommandPosted(host)) {
      std::fprintf(stderr, "\nvantrel-host: the plug-in stopped playback (read error)\n");
      break;
    }
    DrawProgress(module.GetOutputTime(), track_ms);
    if (sink.Bytes() != last_bytes) {
      last_bytes = sink.Bytes();
      last_progress = GetTickCount();
    } else if (GetTickCount() - last_progress > kStallLimitMs) {
      std::fprintf(stderr, "\nvantrel-host: no audio for %lu s, giving up\n", kStallLimitMs / 1000);
      break;
    }
  }
  if (ended) DrawProgress(track_ms, track_ms);
  std::fprintf(stderr, "\n");
  host.Stop();
  host.SetPcmSink(nullptr);
  bool written = wav.Close() && !sink.Failed();
  if (!written) std::fprintf(stderr, "vantrel-host: writing %s failed\n", request.wav_path.c_str());
  std::printf("%s: %u bytes of audio (%s)\n", request.wav_path.c_str(), wav.DataBytes(),
              MinutesSeconds(static_cast<int>(uint64_t{wav.DataBytes()} * 1000 / 176400)).c_str());
  return ended && written;
}
