// A host player for tests and for the host tool. It fills the host's fields of
// a plug-in's module record (main window, visualisation, DSP, stream info and an
// output module on a simulated clock) and records what the plug-in does to them.
//
//   RecordingHostOptions options;                  // clock, buffer, DSP, quirks
//   RecordingHost host(options);                   // becomes the current host
//   host.Attach(*plugin.record);                   // fills the host's fields
//   host.StartPlugin();                            // output Init and plug-in Init
//   host.Play("D:\\Track01.cda");
//   host.WaitForMessage(kHostMessageEndOfTrack, 10000);
//   host.Pcm(), host.Calls(), host.Messages(), host.Violations()
//
// The host's callbacks use a C calling convention with no user pointer, so they
// reach the one current host: the most recently constructed one that is still
// alive. The callbacks and the records are thread-safe (the plug-in's reader
// thread calls in). Attach, StartPlugin, Play, Stop and the TrackInfo calls are
// the player's own moves and belong to the thread that constructed the host, as
// do the messages: they arrive at that thread's main window, and WaitForMessage
// and PumpMessages receive them only there (from another thread they just look).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host_api/host_records.h"
#include "simulated_output.h"
#include "win32/host_services.h"

// What the main window answers when a plug-in asks for the service manager.
enum class ServiceMode {
  Full,        // the host's service manager (host_services.h)
  AnswersOne,  // 1, as a host without one answers
  None,        // 0, as a window that knows no such request
};

enum class DspMode {
  None,         // dsp_isactive returns 0
  PassThrough,  // active, hands the samples back unchanged
  Doubling,     // active, repeats every sample frame (twice the input)
};

struct RecordingHostOptions {
  OutputClock clock = OutputClock::Instant;
  double speed = 1;                      // for OutputClock::Faster
  uint32_t buffer_bytes = 44100 * 4;     // one second of CD audio
  int open_result = 1000;                // Open's answer: latency in ms, negative = failure
  DspMode dsp = DspMode::None;
  bool keep_pcm = true;                  // keep every byte written (Pcm())
  // Quirks of hosts found in the wild.
  bool no_main_window = false;           // hMainWindow is NULL
  bool disk_writer = false;              // CanWrite always large, IsPlaying always 0,
                                         // Write returns 1 and drops the data when full
  bool null_name_while_playing = false;  // PlayingTrackInfo passes a NULL name
  bool output_init_after_plugin = false; // StartPlugin runs the output's Init last
  ServiceMode services = ServiceMode::Full;
};

struct HostCall {
  const char* name;  // the member's name, e.g. "SAAddPCMData", "out.Write"
  intptr_t args[5];
  int arg_count;
  DWORD thread_id;
};

struct PostedMessage {
  HWND window;  // NULL for a thread message
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

// Receives the stream as the output module takes it (called under the host's
// lock, on the writing thread).
struct PcmSink {
  virtual ~PcmSink() = default;
  virtual void OnOpen() {}
  virtual void OnWrite(const uint8_t* data, uint32_t length) = 0;
  virtual void OnFlush(int /*time_ms*/) {}
};

class RecordingHost {
 public:
  explicit RecordingHost(const RecordingHostOptions& options = {});
  ~RecordingHost();
  RecordingHost(const RecordingHost&) = delete;
  RecordingHost& operator=(const RecordingHost&) = delete;

  // Fills the host's fields of the record; the plug-in's fields stay as they are.
  void Attach(In_Module& module);
  // Init of the output and of the plug-in, in this host's order; Quit of both.
  void StartPlugin();
  void StopPlugin();

  // Host-side use of the plug-in, as a player does it.
  int Play(const char* name);
  void Stop();
  // GetFileInfo with a player's 2048-byte title buffer; writing past it is a violation.
  void TrackInfo(const char* name, std::string& title, int& length_ms);
  // The same for the playing track: the name passed to Play, or NULL with the quirk.
  void PlayingTrackInfo(std::string& title, int& length_ms);

  // The output module record the plug-in gets (one record shared by all hosts).
  Out_Module& Output();
  HWND MainWindow() const { return window_; }
  // The service manager and memory manager plug-ins reach through the main window.
  HostServices& Services() { return services_; }
  // The names the plug-in said may have new tags or art (sent, on any thread),
  // in order; the host's thread must pump for them to arrive.
  std::vector<std::wstring> TagUpdates() const;
  DWORD HostThreadId() const { return host_thread_; }
  void SetPcmSink(PcmSink* sink);
  void AdvanceClock(uint32_t milliseconds);  // OutputClock::Manual only

  // Records.
  std::vector<uint8_t> Pcm() const;
  std::vector<HostCall> Calls() const;
  std::vector<HostCall> CallsNamed(const char* name) const;
  size_t CountCalls(const char* name) const;
  std::vector<PostedMessage> Messages();   // pumps first
  std::vector<std::string> Violations() const;
  uint64_t RejectedBytes() const;           // dropped by a full disk writer
  void ClearRecords();

  // Dispatches the posted messages waiting on this thread and records them.
  void PumpMessages();
  // True once a message with this id has been posted (also before the call);
  // false after timeout_ms without one.
  bool WaitForMessage(UINT message, DWORD timeout_ms);

 private:
  friend struct HostCallbacks;
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // The ...Locked members expect lock_ to be held by the caller.
  void RecordLocked(const char* name, std::initializer_list<intptr_t> args);
  void RequireOutputInitLocked(const char* name);
  int WriteLocked(char* buffer, int length);
  bool HasMessageLocked(UINT message) const;
  void Violation(const std::string& what);

  const RecordingHostOptions options_;
  const DWORD host_thread_;
  HWND window_ = nullptr;
  In_Module* module_ = nullptr;
  std::string playing_name_;

  mutable std::mutex lock_;
  SimulatedOutput sound_;
  bool output_initialised_ = false;
  PcmSink* sink_ = nullptr;
  std::vector<uint8_t> pcm_;
  std::vector<HostCall> calls_;
  std::vector<PostedMessage> messages_;
  std::vector<std::string> violations_;
  uint64_t rejected_bytes_ = 0;
  HostServices services_;
  std::vector<std::wstring> tag_updates_;
};
