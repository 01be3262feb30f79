#include "wav_player.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "progress_bar.h"
#include "time_text.h"
#include "tool_output.h"
#include "wav_output.h"

namespace {

// Give up when the plug-in has written nothing for this long.
constexpr DWORD kStallLimitMs = 30000;

// Takes the stream into the WAV file. With a seek, audio written before the
// output was flushed for it belongs to the old position and is left out.
class WavSink : public PcmSink {
 public:
  // Without a seek the sink accepts audio at once; with one it drops everything until the first
  // OnFlush.
  WavSink(WavWriter& wav, bool wait_for_flush) : wav_(wav), accepting_(!wait_for_flush) {}
  void OnWrite(const uint8_t* data, uint32_t length) override {
    if (!accepting_) return;
    // A failed write is remembered but does not end playback; PlayToWav reports it afterwards. The
    // bytes still count, so a write error is not mistaken for a stall.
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
  Say("playing " + request.track_name + ": " + request.title + " (" + MinutesSeconds(request.length_ms) + ") into " +
      request.wav_path + "\n");

  WavOutput output;
  WavWriter& wav = output.Wav();
  if (!output.Open(request.wav_path)) {
    Complain("cannot write " + request.wav_path);
    return false;
  }
  WavSink sink(wav, request.seek);
  host.ClearRecords();
  host.SetPcmSink(&sink);
  int result = host.Play(request.track_name.c_str());
  if (result != 0) {
    host.SetPcmSink(nullptr);
    output.Discard();  // nothing was played: leave no empty file
    Complain(result == -1 ? "the plug-in finds no such track to play"
                          : "the drive did not start playing (Play answered " + std::to_string(result) + ")");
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
      EndProgress();
      Complain("the plug-in stopped playback (read error)");
      break;
    }
    DrawProgress(module.GetOutputTime(), track_ms);
    if (sink.Bytes() != last_bytes) {
      last_bytes = sink.Bytes();
      last_progress = GetTickCount();
    } else if (GetTickCount() - last_progress > kStallLimitMs) {
      EndProgress();
      Complain("no audio for " + std::to_string(kStallLimitMs / 1000) + " s, giving up");
      break;
    }
  }
  if (ended) DrawProgress(track_ms, track_ms);
  EndProgress();
  host.Stop();
  host.SetPcmSink(nullptr);
  if (!ended) {
    output.Discard();  // a partial track is no file, and what was there stays
    Complain("no file written");
    return false;
  }
  const uint32_t data_bytes = wav.DataBytes();
  if (sink.Failed() || !output.Replace()) {
    Complain("writing " + request.wav_path + " failed");
    return false;
  }
  Say(request.wav_path + ": " + std::to_string(data_bytes) + " bytes of audio (" +
      MinutesSeconds(static_cast<int>(uint64_t{data_bytes} * 1000 / 176400)) + ")\n");
  return true;
}
