#include "win32/recording_host.h"

#include <cstring>

#include "host_api/album_art_api.h"

namespace {

// The host's callbacks have no user pointer: they find the current host here.
// The lock is held while a callback uses the host, so that a host is never
// destroyed under a callback that a reader thread is running.
std::mutex g_current_lock;
RecordingHost* g_current = nullptr;

constexpr int kDiskWriterRoom = 1 << 30;
// Players hand GetFileInfo a buffer of this size; a longer title overruns it.
constexpr size_t kTitleBufferSize = 2048;
constexpr size_t kTitleGuardSize = 64;
constexpr char kGuardByte = '\x5A';

const char kWindowClass[] = "VantrelRecordingHost";

HWND CreateMainWindow(WNDPROC procedure) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = kWindowClass;
  RegisterClassA(&window_class);  // fails harmlessly when already registered
  return CreateWindowExA(0, kWindowClass, "Recording host", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         instance, nullptr);
}

std::string Describe(const char* what, intptr_t value, const char* unit, intptr_t limit) {
  return std::string(what) + " " + std::to_string(value) + " " + unit + " " + std::to_string(limit);
}

}  // namespace

// Every function the host hands the plug-in. Each one looks up the current host
// and records the call before it acts.
struct HostCallbacks {
  template <typename Action>
  static auto WithHost(Action action) -> decltype(action(*g_current)) {
    std::lock_guard<std::mutex> current(g_current_lock);
    using Result = decltype(action(*g_current));
    if (!g_current) return Result();
    std::lock_guard<std::mutex> guard(g_current->lock_);
    return action(*g_current);
  }

  static void Forbidden(const char* name) {
    WithHost([&](RecordingHost& h) {
      h.RecordLocked(name, {});
      h.violations_.push_back(std::string(name) + " called; the plug-in must not use it");
    });
  }

  // In_Module host fields.
  static void HOST_CALL SAVSAInit(int latency_ms, int sample_rate) {
    WithHost([&](RecordingHost& h) { h.RecordLocked("SAVSAInit", {latency_ms, sample_rate}); });
  }
  static void HOST_CALL SAVSADeInit() {
    WithHost([&](RecordingHost& h) { h.RecordLocked("SAVSADeInit", {}); });
  }
  static void HOST_CALL SAAddPCMData(void* pcm, int channels, int bits, int timestamp_ms) {
    WithHost([&](RecordingHost& h) {
      h.RecordLocked("SAAddPCMData", {reinterpret_cast<intptr_t>(pcm), channels, bits, timestamp_ms});
    });
  }
  static void HOST_CALL VSAAddPCMData(void* pcm, int channels, int bits, int timestamp_ms) {
    WithHost([&](RecordingHost& h) {
      h.RecordLocked("VSAAddPCMData", {reinterpret_cast<intptr_t>(pcm), channels, bits, timestamp_ms});
    });
  }
  static int HOST_CALL SAGetMode() {
    Forbidden("SAGetMode");
    return 0;
  }
  static void HOST_CALL SAAdd(void*, int, int) { Forbidden("SAAdd"); }
  static int HOST_CALL VSAGetMode(int*, int*) {
    Forbidden("VSAGetMode");
    return 0;
  }
  static void HOST_CALL VSAAdd(void*, int) { Forbidden("VSAAdd"); }
  static void HOST_CALL VSASetInfo(int sample_rate, int channels) {
    WithHost([&](RecordingHost& h) { h.RecordLocked("VSASetInfo", {sample_rate, channels}); });
  }
  static void HOST_CALL SetInfo(int bitrate, int sample_rate, int stereo, int synched) {
    WithHost([&](RecordingHost& h) {
      h.RecordLocked("SetInfo", {bitrate, sample_rate, stereo, synched});
    });
  }
  static int HOST_CALL DspIsActive() {
    return WithHost([&](RecordingHost& h) {
      h.RecordLocked("dsp_isactive", {});
      return h.options_.dsp == DspMode::None ? 0 : 1;
    });
  }
  static int HOST_CALL DspDoSamples(short* samples, int frames, int bits, int channels,
                                    int sample_rate) {
    return WithHost([&](RecordingHost& h) {
      h.RecordLocked("dsp_dosamples",
               {reinterpret_cast<intptr_t>(samples), frames, bits, channels, sample_rate});
      if (h.options_.dsp != DspMode::Doubling || !samples || frames <= 0 || channels <= 0 ||
          bits <= 0 || bits % 8 != 0)
        return frames;
      // Every frame twice, from the end backwards so that nothing is overwritten
      // before it is copied (the plug-in's buffer has room for twice the input).
      size_t frame_bytes = static_cast<size_t>(channels) * (bits / 8);
      auto* bytes = reinterpret_cast<uint8_t*>(samples);
      for (int i = frames - 1; i >= 0; --i) {
        const uint8_t* from = bytes + i * frame_bytes;
        std::memmove(bytes + (2 * i + 1) * frame_bytes, from, frame_bytes);
        std::memmove(bytes + 2 * i * frame_bytes, from, frame_bytes);
      }
      return frames * 2;
    });
  }

  // Out_Module members the plug-in uses.
  static int HOST_CALL Open(int sample_rate, int channels, int bits, int buffer_ms,
                            int prebuffer_ms) {
    return WithHost([&](RecordingHost& h) {
      h.RecordLocked("out.Open", {sample_rate, channels, bits, buffer_ms, prebuffer_ms});
      h.RequireOutputInitLocked("out.Open");
      if (h.options_.open_result < 0) return h.options_.open_result;
      h.sound_.Open(sample_rate, channels, bits);
      if (h.sink_) h.sink_->OnOpen();
      return h.options_.open_result;
    });
  }
  static void HOST_CALL Close() {
    WithHost([&](RecordingHost& h) {
      h.RecordLocked("out.Close", {});
      h.RequireOutputInitLocked("out.Close");
      h.sound_.Close();
    });
  }
  static int HOST_CALL Write(char* buffer, int length) {
    return WithHost([&](RecordingHost& h) { return h.WriteLocked(buffer, length); });
  }
  static int HOST_CALL CanWrite() {
    return WithHost([&](RecordingHost& h) {
      h.RecordLocked("out.CanWrite", {});
      h.RequireOutputInitLocked("out.CanWrite");
      if (h.options_.disk_writer) return kDiskWriterRoom;
      return static_cast<int>(h.sound_.Room());
    });
  }
  static int HOST_CALL IsPlaying() {
    return WithHost([&](RecordingHost& h) {
      h.RecordLocked("out.IsPlaying", {});
      h.RequireOutputInitLocked("out.IsPlaying");
      if (h.options_.disk_writer) return 0;
      return h.sound_.IsPlaying() ? 1 : 0;
    });
  }
  static int HOST_CALL Pause(int pause) {
    return WithHost([&](RecordingHost& h) {
      h.RecordLocked("out.Pause", {pause});
      h.RequireOutputInitLocked("out.Pause");
      int was_paused = h.sound_.IsPaused() ? 1 : 0;
      h.sound_.Pause(pause != 0);
      return was_paused;
    });
  }
  static void HOST_CALL SetVolume(int volume) {
    WithHost([&](RecordingHost& h) {
      h.RecordLocked("out.SetVolume", {volume});
      h.RequireOutputInitLocked("out.SetVolume");
    });
  }
  static void HOST_CALL SetPan(int pan) {
    WithHost([&](RecordingHost& h) {
      h.RecordLocked("out.SetPan", {pan});
      h.RequireOutputInitLocked("out.SetPan");
    });
  }
  static void HOST_CALL Flush(int time_ms) {
    WithHost([&](RecordingHost& h) {
      h.RecordLocked("out.Flush", {time_ms});
      h.RequireOutputInitLocked("out.Flush");
      h.sound_.Flush(time_ms);
      if (h.sink_) h.sink_->OnFlush(time_ms);
    });
  }
  static int HOST_CALL GetOutputTime() {
    return WithHost([&](RecordingHost& h) {
      h.RecordLocked("out.GetOutputTime", {});
      h.RequireOutputInitLocked("out.GetOutputTime");
      return h.sound_.OutputTimeMs();
    });
  }

  // Out_Module members that belong to the host alone.
  static void HOST_CALL Config(void*) { Forbidden("out.Config"); }
  static void HOST_CALL About(void*) { Forbidden("out.About"); }
  static void HOST_CALL Init() { Forbidden("out.Init"); }
  static void HOST_CALL Quit() { Forbidden("out.Quit"); }
  static int HOST_CALL GetWrittenTime() {
    Forbidden("out.GetWrittenTime");
    return 0;
  }

  static Out_Module MakeOutputRecord() {
    Out_Module out{};
    out.version = 0x10;
    out.description = "Recording output";
    out.id = 0x5652;
    out.Config = Config;
    out.About = About;
    out.Init = Init;
    out.Quit = Quit;
    out.Open = Open;
    out.Close = Close;
    out.Write = Write;
    out.CanWrite = CanWrite;
    out.IsPlaying = IsPlaying;
    out.Pause = Pause;
    out.SetVolume = SetVolume;
    out.SetPan = SetPan;
    out.Flush = Flush;
    out.GetOutputTime = GetOutputTime;
    out.GetWrittenTime = GetWrittenTime;
    return out;
  }
};

namespace {
// One output record for every host: the plug-in may keep its address for as
// long as it likes, and its functions reach whichever host is current.
Out_Module g_output_record = HostCallbacks::MakeOutputRecord();
}  // namespace

Out_Module& RecordingHost::Output() { return g_output_record; }

// The requests a plug-in sends the main window; they arrive on the host's thread.
LRESULT CALLBACK RecordingHost::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  constexpr long kNoServiceManager = 1;
  if (message == WM_USER && (lparam == kHostGetApiService || lparam == kHostFileTagMayHaveUpdatedW)) {
    std::lock_guard<std::mutex> current(g_current_lock);
    if (!g_current || g_current->window_ != window) return 0;
    RecordingHost& host = *g_current;
    if (lparam == kHostFileTagMayHaveUpdatedW) {
      std::lock_guard<std::mutex> guard(host.lock_);
      host.tag_updates_.push_back(wparam ? reinterpret_cast<const wchar_t*>(wparam) : L"");
      return 0;
    }
    switch (host.options_.services) {
      case ServiceMode::Full:
        return reinterpret_cast<LRESULT>(host.services_.ServiceManager());
      case ServiceMode::AnswersOne:
        return kNoServiceManager;
      default:
        return 0;
    }
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

std::vector<std::wstring> RecordingHost::TagUpdates() const {
  std::lock_guard<std::mutex> guard(lock_);
  return tag_updates_;
}

RecordingHost::RecordingHost(const RecordingHostOptions& options)
    : options_(options),
      host_thread_(GetCurrentThreadId()),
      sound_(options.clock, options.speed, options.buffer_bytes) {
  if (!options_.no_main_window) window_ = CreateMainWindow(WindowProc);
  output_initialised_ = !options_.output_init_after_plugin;
  std::lock_guard<std::mutex> current(g_current_lock);
  g_current = this;
}

RecordingHost::~RecordingHost() {
  {
    std::lock_guard<std::mutex> current(g_current_lock);
    if (g_current == this) g_current = nullptr;
  }
  if (window_) DestroyWindow(window_);
}

void RecordingHost::Attach(In_Module& module) {
  module_ = &module;
  module.hMainWindow = window_;
  module.hDllInstance = nullptr;
  module.SAVSAInit = HostCallbacks::SAVSAInit;
  module.SAVSADeInit = HostCallbacks::SAVSADeInit;
  module.SAAddPCMData = HostCallbacks::SAAddPCMData;
  module.SAGetMode = HostCallbacks::SAGetMode;
  module.SAAdd = HostCallbacks::SAAdd;
  module.VSAAddPCMData = HostCallbacks::VSAAddPCMData;
  module.VSAGetMode = HostCallbacks::VSAGetMode;
  module.VSAAdd = HostCallbacks::VSAAdd;
  module.VSASetInfo = HostCallbacks::VSASetInfo;
  module.dsp_isactive = HostCallbacks::DspIsActive;
  module.dsp_dosamples = HostCallbacks::DspDoSamples;
  module.SetInfo = HostCallbacks::SetInfo;
  module.outMod = &g_output_record;
  g_output_record.hMainWindow = window_;
}

void RecordingHost::StartPlugin() {
  if (module_ && module_->Init) module_->Init();
  std::lock_guard<std::mutex> guard(lock_);
  if (!output_initialised_) {
    RecordLocked("host: out.Init", {});
    output_initialised_ = true;
  }
}

void RecordingHost::StopPlugin() {
  if (module_ && module_->Quit) module_->Quit();
}

int RecordingHost::Play(const char* name) {
  playing_name_ = name ? name : "";
  return module_ && module_->Play ? module_->Play(name) : -2;
}

void RecordingHost::Stop() {
  if (module_ && module_->Stop) module_->Stop();
}

void RecordingHost::TrackInfo(const char* name, std::string& title, int& length_ms) {
  title.clear();
  length_ms = 0;
  if (!module_ || !module_->GetFileInfo) return;
  std::vector<char> buffer(kTitleBufferSize + kTitleGuardSize, kGuardByte);
  buffer[0] = '\0';
  module_->GetFileInfo(name, buffer.data(), &length_ms);
  for (size_t i = kTitleBufferSize; i < buffer.size(); ++i) {
    if (buffer[i] != kGuardByte) {
      Violation("GetFileInfo wrote past the host's 2048-byte title buffer");
      buffer[kTitleBufferSize - 1] = '\0';
      break;
    }
  }
  title.assign(buffer.data(), strnlen(buffer.data(), kTitleBufferSize));
}

void RecordingHost::PlayingTrackInfo(std::string& title, int& length_ms) {
  TrackInfo(options_.null_name_while_playing ? nullptr : playing_name_.c_str(), title, length_ms);
}

void RecordingHost::SetPcmSink(PcmSink* sink) {
  std::lock_guard<std::mutex> guard(lock_);
  sink_ = sink;
}

void RecordingHost::AdvanceClock(uint32_t milliseconds) {
  std::lock_guard<std::mutex> guard(lock_);
  sound_.Advance(milliseconds);
}

int RecordingHost::WriteLocked(char* buffer, int length) {
  RecordLocked("out.Write", {reinterpret_cast<intptr_t>(buffer), length});
  RequireOutputInitLocked("out.Write");
  if (length < 0 || (length > 0 && !buffer)) {
    violations_.push_back("out.Write with a negative length or no buffer");
    return 0;
  }
  if (!sound_.IsOpen()) return 0;  // a real output drops it too
  uint32_t bytes = static_cast<uint32_t>(length);
  if (options_.disk_writer) {
    if (sound_.Buffered() + uint64_t{bytes} > options_.buffer_bytes) {
      rejected_bytes_ += bytes;
      return 1;
    }
  } else {
    uint32_t room = sound_.Room();
    if (bytes > room) violations_.push_back(Describe("out.Write of", length, "bytes with room", room));
  }
  sound_.Write(bytes);
  const uint8_t* data = reinterpret_cast<const uint8_t*>(buffer);
  if (options_.keep_pcm) pcm_.insert(pcm_.end(), data, data + bytes);
  if (sink_) sink_->OnWrite(data, bytes);
  return 0;
}

void RecordingHost::RecordLocked(const char* name, std::initializer_list<intptr_t> args) {
  HostCall call{name, {}, 0, GetCurrentThreadId()};
  for (intptr_t value : args) {
    if (call.arg_count == 5) break;
    call.args[call.arg_count++] = value;
  }
  calls_.push_back(call);
}

void RecordingHost::Violation(const std::string& what) {
  std::lock_guard<std::mutex> guard(lock_);
  violations_.push_back(what);
}

void RecordingHost::RequireOutputInitLocked(const char* name) {
  if (!output_initialised_) violations_.push_back(std::string(name) + " before the output's Init");
}

std::vector<uint8_t> RecordingHost::Pcm() const {
  std::lock_guard<std::mutex> guard(lock_);
  return pcm_;
}

std::vector<HostCall> RecordingHost::Calls() const {
  std::lock_guard<std::mutex> guard(lock_);
  return calls_;
}

std::vector<HostCall> RecordingHost::CallsNamed(const char* name) const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<HostCall> found;
  for (const HostCall& call : calls_)
    if (std::strcmp(call.name, name) == 0) found.push_back(call);
  return found;
}

size_t RecordingHost::CountCalls(const char* name) const { return CallsNamed(name).size(); }

std::vector<PostedMessage> RecordingHost::Messages() {
  PumpMessages();
  std::lock_guard<std::mutex> guard(lock_);
  return messages_;
}

std::vector<std::string> RecordingHost::Violations() const {
  std::lock_guard<std::mutex> guard(lock_);
  return violations_;
}

uint64_t RecordingHost::RejectedBytes() const {
  std::lock_guard<std::mutex> guard(lock_);
  return rejected_bytes_;
}

void RecordingHost::ClearRecords() {
  PumpMessages();
  std::lock_guard<std::mutex> guard(lock_);
  pcm_.clear();
  calls_.clear();
  messages_.clear();
  violations_.clear();
  rejected_bytes_ = 0;
}

void RecordingHost::PumpMessages() {
  if (GetCurrentThreadId() != host_thread_) return;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.hwnd == nullptr || (window_ && msg.hwnd == window_)) {
      std::lock_guard<std::mutex> guard(lock_);
      messages_.push_back({msg.hwnd, msg.message, msg.wParam, msg.lParam});
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

bool RecordingHost::HasMessageLocked(UINT message) const {
  for (const PostedMessage& posted : messages_)
    if (posted.message == message) return true;
  return false;
}

bool RecordingHost::WaitForMessage(UINT message, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  const bool pumps = GetCurrentThreadId() == host_thread_;
  for (;;) {
    PumpMessages();
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (HasMessageLocked(message)) return true;
    }
    DWORD waited = GetTickCount() - start;
    if (waited >= timeout_ms) return false;
    DWORD step = timeout_ms - waited < 20 ? timeout_ms - waited : 20;
    if (pumps)
      MsgWaitForMultipleObjects(0, nullptr, FALSE, step, QS_ALLINPUT);
    else
      Sleep(step);
  }
}
