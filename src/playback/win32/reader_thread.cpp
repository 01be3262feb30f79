#include "playback/win32/reader_thread.h"

#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "config/settings_values.h"
#include "device/toc.h"
#include "host/win32/callbacks.h"
#include "playback/playback_rules.h"
#include "playback/playback_state.h"
#include "playback/win32/playback_support.h"
#include "playback/win32/reader_job.h"

namespace {

constexpr DWORD kRoomPollMs = 20;
constexpr DWORD kDrainPollMs = 10;

// The job of the reader that ReaderThreadHandle names; host's thread only.
TReaderJob* g_job = nullptr;

bool SeekPending() {
  std::lock_guard<std::mutex> guard(PlaybackState.SeekLock);
  return PlaybackState.SeekRequested;
}

// Hands the block to the host one sector at a time, waiting for room in the
// output; the rest of the block is dropped when Stop or a seek comes.
void OutputBlock(const TReaderJob& job, uint32_t position, uint32_t count) {
  // One sector, and room for what a DSP may make of it: twice as much.
  alignas(4) uint8_t sector[2 * kSectorBytes];
  for (uint32_t i = 0; i < count; ++i) {
    In_Module& host = ModuleRecord();
    bool dsp = false;
    for (;;) {
      int room = host.outMod->CanWrite();
      dsp = host.dsp_isactive() != 0;
      if (room >= RequiredOutputRoom(dsp) || !KeepGoing(job) || SeekPending()) break;
      Sleep(kRoomPollMs);
    }
    if (!KeepGoing(job) || SeekPending()) return;
    std::memcpy(sector, job.buffer + size_t{i} * kSectorBytes, kSectorBytes);
    int ms = static_cast<int>(FramesToMilliseconds(position - job.track_start + i));
    host.SAAddPCMData(sector, kChannels, kBits, ms);
    host.VSAAddPCMData(sector, kChannels, kBits, ms);
    uint32_t bytes = kSectorBytes;
    if (dsp)
      bytes = DspOutputBytes(host.dsp_dosamples(reinterpret_cast<short*>(sector), kSectorFrames, kBits, kChannels,
                                                kSampleRate));
    // An output that writes to disk may answer "full" (nonzero) instead of
    // limiting CanWrite; the sector is offered again until it is taken, so
    // no audio is lost.
    while (host.outMod->Write(reinterpret_cast<char*>(sector), static_cast<int>(bytes)) != 0) {
      if (!KeepGoing(job) || SeekPending()) return;
      Sleep(kRoomPollMs);
    }
  }
}

// After a read error: the message (if any) on this thread, then the host is
// asked to stop, unless Stop has come meanwhile.
void EndFatally(const TReaderJob& job, const std::string& message) {
  if (!message.empty()) ShowPlaybackError(message);
  std::lock_guard<std::mutex> guard(PlaybackState.SeekLock);
  if (!KeepGoing(job)) return;
  PlaybackState.Running = false;
  PostToHost(WM_COMMAND, kHostCommandStop, 0);
}

void RunReader(TReaderJob& job) {
  TPlaybackState& s = PlaybackState;
  bool halve_near_end = job.active_interface == kInterfaceWin32 && job.is_last_track;
  for (;;) {
    uint32_t position;
    uint32_t done;
    {
      std::lock_guard<std::mutex> guard(s.SeekLock);
      if (!KeepGoing(job)) return;
      position = static_cast<uint32_t>(s.Position);
      done = position - job.track_start;
      if (done < job.track_length) s.SeekRequested = false;
    }
    if (done >= job.track_length) {
      // The whole track is with the output: wait until it has played.
      if (!ModuleRecord().outMod->IsPlaying()) break;
      Sleep(kDrainPollMs);
      continue;
    }
    uint32_t count = BlockCount(job.track_length - done, job.buffer_size, halve_near_end);
    std::string message;
    TBlockRead read = ReadBlock(job, position, count, message);
    if (read == TBlockRead::Stopped) return;
    if (read == TBlockRead::Fatal) {
      EndFatally(job, message);
      return;
    }
    OutputBlock(job, position, count);
    // A seek that came meanwhile has set the next position already.
    std::lock_guard<std::mutex> guard(s.SeekLock);
    if (!s.SeekRequested && KeepGoing(job)) s.Position = static_cast<int>(position + count);
  }
  std::lock_guard<std::mutex> guard(s.SeekLock);
  if (KeepGoing(job)) PostToHost(kHostMessageEndOfTrack, 0, 0);
}

void ReleaseBufferAndDevice(TReaderJob& job) {
  if (!job.request_abandoned) ReleaseSampleBuffer(job.sample_buffer);
  CloseDeviceHandle(reinterpret_cast<intptr_t>(job.device));
}

DWORD WINAPI ReaderThread(void* parameter) {
  TReaderJob& job = *static_cast<TReaderJob*>(parameter);
  HMODULE module = job.module;
  if (job.active_interface == kInterfaceAspi) job.event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  RunReader(job);
  if (!job.request_abandoned) {
    delete job.srb;
    job.srb = nullptr;
    if (job.event) CloseHandle(job.event);
    job.event = nullptr;
  }
  // Once finished, the job may be gone at any moment: Stop deletes it.
  if (job.state.exchange(kJobFinished) == kJobHandedOver) {
    ReleaseBufferAndDevice(job);
    delete &job;
  }
  if (module) FreeLibraryAndExitThread(module, static_cast<DWORD>(-1));
  return static_cast<DWORD>(-1);
}

TReaderJob* MakeJob() {
  const TPlaybackState& s = PlaybackState;
  auto* job = new (std::nothrow) TReaderJob;
  if (!job) return nullptr;
  job->active_interface = s.ActiveInterface;
  job->device = reinterpret_cast<HANDLE>(s.DeviceHandle);
  job->aspi = {s.AspiAdapter, s.AspiTarget};
  job->command_style = s.CommandStyle;
  job->buffer_size = static_cast<uint32_t>(s.BufferSize);
  job->buffer_bytes = job->buffer_size * kSectorBytes;
  job->read_retries = s.ReadRetries;
  job->ignore_read_errors = s.IgnoreReadErrors;
  // Taken once: the disc probe may rewrite the TOC while the track plays.
  job->is_last_track = s.TrackNumber == TocTrackCount(s.TocBuffer);
  job->track_start = static_cast<uint32_t>(s.TrackStart);
  job->track_length = static_cast<uint32_t>(s.TrackLength);
  job->buffer = s.AlignedBuffer;
  job->sample_buffer = s.SampleBuffer;
  if (job->active_interface == kInterfaceAspi) {
    job->srb = new (std::nothrow) SRB_ExecSCSICmd;
    if (!job->srb) {
      delete job;
      return nullptr;
    }
  }
  return job;
}

}  // namespace

bool KeepGoing(const TReaderJob& job) { return PlaybackState.Running && job.state == kJobRunning; }

bool StartReaderThread(int priority) {
  TReaderJob* job = MakeJob();
  if (!job) return false;
  // The thread's own reference on this module; without one it simply relies
  // on the host's.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&ReaderThread),
                          &job->module))
    job->module = nullptr;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, ReaderThread, job, 0, &id);
  if (!thread) {
    if (job->module) FreeLibrary(job->module);
    delete job->srb;
    delete job;
    return false;
  }
  SetThreadPriority(thread, priority);
  PlaybackState.ReaderThreadHandle = reinterpret_cast<intptr_t>(thread);
  g_job = job;
  return true;
}

TReaderRelease EndReaderThread(DWORD timeout_ms) {
  TPlaybackState& s = PlaybackState;
  HANDLE thread = reinterpret_cast<HANDLE>(s.ReaderThreadHandle);
  TReaderJob* job = g_job;
  g_job = nullptr;
  TReaderRelease release;
  bool ended = WaitForSingleObject(thread, timeout_ms) == WAIT_OBJECT_0;
  if (!ended && job) {
    // Under the seek lock, so that the thread's next step sees the hand-over.
    std::lock_guard<std::mutex> guard(s.SeekLock);
    int expected = kJobRunning;
    if (job->state.compare_exchange_strong(expected, kJobHandedOver)) {
      release.buffer = false;
      release.device = false;
      job = nullptr;  // the thread's now
    }
  }
  CloseHandle(thread);
  s.ReaderThreadHandle = 0;
  if (job) {
    release.buffer = !job->request_abandoned;
    delete job;
  }
  return release;
}
