#include "playback/win32/reader_thread.h"

#include <new>
#include <string>

#include "device/toc.h"
#include "playback/deemphasis.h"
#include "playback/playback_rules.h"
#include "playback/playback_state.h"
#include "playback/win32/playback_support.h"
#include "playback/win32/reader_handoff.h"
#include "playback/win32/reader_job.h"

namespace {

// The job of the reader that ReaderThreadHandle names; host's thread only.
TReaderJob* g_job = nullptr;

void RunReader(TReaderJob& job) {
  bool halve_near_end = job.drive.ops->stream_errors_by_code && job.is_last_track;
  TDeEmphasis deemphasis;
  TDeEmphasis* filter = job.deemphasis ? &deemphasis : nullptr;
  for (;;) {
    uint32_t position;
    bool after_seek = false;
    if (!TakeBlockStart(job, position, after_seek)) return;
    // What follows a seek does not continue the samples filtered last.
    if (after_seek) deemphasis.Reset();
    uint32_t done = position - job.track_start;
    if (done >= job.track_length) {
      if (AwaitEndOfTrack(job)) continue;  // a seek came meanwhile
      return;
    }
    uint32_t count = BlockCount(job.track_length - done, job.buffer_size, halve_near_end);
    std::string message;
    TBlockRead read = ReadBlock(job, position, count, message);
    if (read == TBlockRead::Stopped) return;
    if (read == TBlockRead::Fatal) {
      EndFatally(job, message);
      return;
    }
    DeliverBlock(job, position, count, filter);
    MoveOnAfterBlock(job, position, count);
  }
}

void ReleaseBufferAndDevice(TReaderJob& job) {
  if (!job.request_abandoned) ReleaseSampleBuffer(job.sample_buffer);
  CloseDrive(job.drive);
}

DWORD WINAPI ReaderThread(void* parameter) {
  TReaderJob& job = *static_cast<TReaderJob*>(parameter);
  HMODULE module = job.module;
  RunReader(job);
  // Once finished, the job may be gone at any moment: Stop deletes it.
  if (job.state.exchange(kJobFinished) == kJobHandedOver) {
    ReleaseBufferAndDevice(job);
    delete &job;
  }
  if (module) FreeLibraryAndExitThread(module, static_cast<DWORD>(-1));
  return static_cast<DWORD>(-1);
}

TReaderJob* MakeJob(In_Module& host) {
  const TPlaybackState& s = PlaybackState;
  auto* job = new (std::nothrow) TReaderJob;
  if (!job) return nullptr;
  job->host = &host;
  job->drive = PlaybackDrive();
  job->command_style = s.CommandStyle;
  job->buffer_size = static_cast<uint32_t>(s.BufferSize);
  job->buffer_bytes = job->buffer_size * kSectorBytes;
  job->read_retries = s.ReadRetries;
  job->ignore_read_errors = s.IgnoreReadErrors;
  job->is_last_track = s.TrackNumber == TocLastTrack(s.Disc->Toc);
  job->track_start = static_cast<uint32_t>(s.TrackStart);
  job->track_length = static_cast<uint32_t>(s.TrackLength);
  job->deemphasis = s.DeEmphasis;
  job->buffer = s.AlignedBuffer;
  job->sample_buffer = s.SampleBuffer;
  job->drive_key = s.PlayingDrive;
  job->wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!job->wake) {
    delete job;
    return nullptr;
  }
  return job;
}

}  // namespace

bool KeepGoing(const TReaderJob& job) { return PlaybackState.Running && job.state == kJobRunning; }

void WakeReader() {
  if (g_job) SetEvent(g_job->wake);
}

TBlockRead ReadBlock(TReaderJob& job, uint32_t lba, uint32_t count, std::string& message) {
  TBlockReader reader;
  reader.drive = job.drive;
  reader.command_style = job.command_style;
  reader.buffer = job.buffer;
  reader.buffer_bytes = job.buffer_bytes;
  reader.read_retries = job.read_retries;
  reader.ignore_read_errors = job.ignore_read_errors;
  reader.is_last_track = job.is_last_track;
  reader.drive_key = &job.drive_key;
  reader.keep_going = [](const void* context) { return KeepGoing(*static_cast<const TReaderJob*>(context)); };
  reader.context = &job;
  TBlockRead read = ReadBlock(reader, lba, count, message);
  if (reader.request_abandoned) job.request_abandoned = true;
  return read;
}

bool StartReaderThread(In_Module& host, int priority) {
  TReaderJob* job = MakeJob(host);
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
    if (HandOverJob(*job)) {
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
