#include "playback/win32/reader_handoff.h"

#include <windows.h>

#include <cstring>

#include "common/lock.h"
#include "device/toc.h"
#include "playback/deemphasis.h"
#include "playback/playback_rules.h"
#include "playback/playback_state.h"
#include "playback/win32/playback_support.h"
#include "playback/win32/reader_job.h"
#include "playback/win32/reader_thread.h"

namespace {

constexpr DWORD kRoomPollMs = 20;
constexpr DWORD kDrainPollMs = 10;

TLock g_stream_lock;

// Under the stream lock: the reader may hand the host audio of its block.
bool MayDeliver(const TReaderJob& job) { return KeepGoing(job) && !PlaybackState.SeekRequested; }

void WaitForWake(const TReaderJob& job, DWORD timeout_ms) { WaitForSingleObject(job.wake, timeout_ms); }

enum class TOffer {
  Taken,
  NoRoom,   // nothing was handed over
  Refused,  // the sector went to the visualisation and DSP, but Write did not take it
  Dropped,  // Stop or a seek came
};

bool Written(const TReaderJob& job, uint8_t* sector, uint32_t bytes) {
  return job.host->outMod->Write(reinterpret_cast<char*>(sector), static_cast<int>(bytes)) == 0;
}

// One sector to the visualisation, the DSP and the output, once the output
// has room. sector receives the samples (with room for a DSP that doubles
// them) and bytes how many of them the output is to take.
TOffer OfferSector(const TReaderJob& job, const uint8_t* source, int ms, uint8_t* sector, uint32_t& bytes) {
  TLockHold guard(g_stream_lock);
  if (!MayDeliver(job)) return TOffer::Dropped;
  In_Module& host = *job.host;
  int room = host.outMod->CanWrite();
  bool dsp = host.dsp_isactive() != 0;
  if (room < RequiredOutputRoom(dsp)) return TOffer::NoRoom;
  std::memcpy(sector, source, kSectorBytes);
  host.SAAddPCMData(sector, kChannels, kBits, ms);
  host.VSAAddPCMData(sector, kChannels, kBits, ms);
  bytes = kSectorBytes;
  if (dsp)
    bytes = DspOutputBytes(
        host.dsp_dosamples(reinterpret_cast<short*>(sector), kSectorFrames, kBits, kChannels, kSampleRate));
  return Written(job, sector, bytes) ? TOffer::Taken : TOffer::Refused;
}

TOffer OfferAgain(const TReaderJob& job, uint8_t* sector, uint32_t bytes) {
  TLockHold guard(g_stream_lock);
  if (!MayDeliver(job)) return TOffer::Dropped;
  return Written(job, sector, bytes) ? TOffer::Taken : TOffer::Refused;
}

}  // namespace

void StartStream() {
  // Also the lock's first use, so that setting it up falls to the host's
  // thread: the reader allocates nothing.
  TLockHold guard(g_stream_lock);
  PlaybackState.Running = true;
}

void StopStream() {
  {
    TLockHold guard(g_stream_lock);
    PlaybackState.Running = false;
  }
  WakeReader();
}

void SeekStream(In_Module& host, uint32_t position, int flush_ms) {
  {
    TLockHold guard(g_stream_lock);
    PlaybackState.Position = static_cast<int>(position);
    PlaybackState.SeekRequested = true;
    host.outMod->Flush(flush_ms);
  }
  WakeReader();
}

bool HandOverJob(TReaderJob& job) {
  TLockHold guard(g_stream_lock);
  int expected = kJobRunning;
  return job.state.compare_exchange_strong(expected, kJobHandedOver);
}

bool TakeBlockStart(const TReaderJob& job, uint32_t& position, bool& after_seek) {
  TLockHold guard(g_stream_lock);
  if (!KeepGoing(job)) return false;
  position = static_cast<uint32_t>(PlaybackState.Position);
  after_seek = PlaybackState.SeekRequested;
  PlaybackState.SeekRequested = false;
  return true;
}

void DeliverBlock(const TReaderJob& job, uint32_t position, uint32_t count, TDeEmphasis* filter) {
  // One sector, and room for what a DSP may make of it: twice as much.
  alignas(4) uint8_t sector[2 * kSectorBytes];
  // The filtered sector: the read buffer keeps the disc's samples, which a
  // read that is passed over plays again.
  uint8_t filtered[kSectorBytes];
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* source = job.reader->Buffer() + size_t{i} * kSectorBytes;
    if (filter) {
      filter->Filter(source, filtered, kSectorFrames);
      source = filtered;
    }
    int ms = static_cast<int>(FramesToMilliseconds(position - job.reader->TrackStart() + i));
    uint32_t bytes = 0;
    TOffer offer = OfferSector(job, source, ms, sector, bytes);
    while (offer == TOffer::NoRoom) {
      WaitForWake(job, kRoomPollMs);
      offer = OfferSector(job, source, ms, sector, bytes);
    }
    // An output that writes to disk may answer "full" (nonzero) instead of
    // limiting CanWrite; the sector is offered again until it is taken, so
    // no audio is lost.
    while (offer == TOffer::Refused) {
      WaitForWake(job, kRoomPollMs);
      offer = OfferAgain(job, sector, bytes);
    }
    if (offer == TOffer::Dropped) return;
  }
}

void MoveOnAfterBlock(const TReaderJob& job, uint32_t position, uint32_t count) {
  TLockHold guard(g_stream_lock);
  if (KeepGoing(job) && !PlaybackState.SeekRequested) PlaybackState.Position = static_cast<int>(position + count);
}

bool AwaitEndOfTrack(const TReaderJob& job) {
  for (;;) {
    {
      TLockHold guard(g_stream_lock);
      if (!KeepGoing(job)) return false;
      if (PlaybackState.SeekRequested) return true;
      if (!job.host->outMod->IsPlaying()) {
        PostToHost(*job.host, kHostMessageEndOfTrack, 0, 0);
        return false;
      }
    }
    WaitForWake(job, kDrainPollMs);
  }
}

void EndFatally(const TReaderJob& job, const std::string& message) {
  // Outside the lock: the box waits for the user.
  if (!message.empty() && KeepGoing(job)) ShowPlaybackError(*job.host, message);
  TLockHold guard(g_stream_lock);
  if (!KeepGoing(job)) return;
  PlaybackState.Running = false;
  PostToHost(*job.host, WM_COMMAND, kHostCommandStop, 0);
}
