/*
 * Runs the thread that reads a track block by block for the host's output, and starts and ends it
 * from the host's side. StartReaderThread moves the track reader into a job and hands that to the
 * thread, whose loop takes a position, reads, delivers and moves on until Stop, a fatal read or
 * the track's end. When EndReaderThread's wait runs out, the job's atomic state settles which side
 * deletes the job.
 */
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
  TTrackReader& reader = *job.reader;
  TDeEmphasis deemphasis;
  TDeEmphasis* filter = job.deemphasis ? &deemphasis : nullptr;
  for (;;) {
    uint32_t position;
    bool after_seek = false;
    if (!TakeBlockStart(job, position, after_seek)) return;
    // What follows a seek does not continue the samples filtered last.
    if (after_seek) deemphasis.Reset();
    // Unsigned: with a track start of 1000 and 300 sectors, position 1300 gives 300, the end of
    // the track; a position before the start would wrap to a huge value and count as the end too.
    uint32_t done = position - reader.TrackStart();
    if (done >= reader.TrackSectors()) {
      if (AwaitEndOfTrack(job)) continue;  // a seek came meanwhile
      return;
    }
    uint32_t count = reader.BlockSectors(reader.TrackSectors() - done);
    std::string message;
    TBlockRead read = reader.ReadBlock(
        position, count, /*every_failure_fatal=*/false,
        [](const void* context) { return KeepGoing(*static_cast<const TReaderJob*>(context)); }, &job, message);
    if (read == TBlockRead::Stopped) return;
    if (read == TBlockRead::Fatal) {
      EndFatally(job, message);
      return;
    }
    DeliverBlock(job, position, count, filter);
    MoveOnAfterBlock(job, position, count);
  }
}

DWORD WINAPI ReaderThread(void* parameter) {
  TReaderJob& job = *static_cast<TReaderJob*>(parameter);
  // Copied first, because the job may already be deleted when the reference is dropped.
  HMODULE module = job.module;
  RunReader(job);
  // Once finished, the job may be gone at any moment: Stop deletes it.
  if (job.state.exchange(kJobFinished) == kJobHandedOver) delete &job;
  // Drops the reference and ends the thread in one call; after a plain FreeLibrary the code to
  // return to might be unmapped.
  if (module) FreeLibraryAndExitThread(module, static_cast<DWORD>(-1));
  return static_cast<DWORD>(-1);
}

TReaderJob* MakeJob(In_Module& host, std::unique_ptr<TTrackReader>& reader, bool deemphasis) {
  auto* job = new (std::nothrow) TReaderJob;
  if (!job) return nullptr;
  job->host = &host;
  job->deemphasis = deemphasis;
  // Auto-reset: a signal sent while the reader is not waiting stays set and ends its next wait.
  job->wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!job->wake) {
    delete job;
    return nullptr;
  }
  // Moved last, so a failure above leaves the reader with the caller.
  job->reader = std::move(reader);
  return job;
}

}  // namespace

bool KeepGoing(const TReaderJob& job) { return PlaybackState.Running && job.state == kJobRunning; }

void WakeReader() {
  if (g_job) SetEvent(g_job->wake);
}

bool StartReaderThread(In_Module& host, int priority, std::unique_ptr<TTrackReader>& reader, bool deemphasis) {
  TReaderJob* job = MakeJob(host, reader, deemphasis);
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

void EndReaderThread(DWORD timeout_ms) {
  TPlaybackState& s = PlaybackState;
  HANDLE thread = reinterpret_cast<HANDLE>(s.ReaderThreadHandle);
  TReaderJob* job = g_job;
  g_job = nullptr;
  bool ended = WaitForSingleObject(thread, timeout_ms) == WAIT_OBJECT_0;
  // When HandOverJob returns false, the thread finished just after the time-out, and the job is
  // deleted below.
  if (!ended && job && HandOverJob(*job)) job = nullptr;  // the thread's now
  CloseHandle(thread);
  s.ReaderThreadHandle = 0;
  delete job;
}
