// What crosses between the host's thread and a reader thread while a track
// plays, and the one lock that orders it. The rules, in one place:
//
// Shared with a running reader, and who may write it:
//   Running          Play sets it before the reader starts (StartStream); Stop
//                    clears it (StopStream); the reader clears it when a read
//                    error ends the track.
//   Position,        Play sets Position to the track's start before the
//   SeekRequested    reader starts; a seek writes both; the reader clears the
//                    flag when it takes Position for a block, and moves
//                    Position on after a block that no seek cut short.
//   the job's state  Stop hands a reader that does not end in time its own
//                    job with its track reader (reader_job.h); the reader
//                    marks its job finished.
// Everything else a reader needs is in its job, copied before it starts. A
// reader that Stop gave up on writes none of these again (it finds its job
// handed over), so the next Play may write them while it still runs.
//
// The stream lock, private to reader_handoff.cpp, guards these fields and the
// reader's calls into the host:
//  - the reader calls the host (output, visualisation, DSP, its messages to the
//    host's window) only while it holds the lock and has found Running set and
//    its job its own. Stop clears Running under the lock: from then on that
//    reader calls no host function, whenever its device request comes back.
//  - a seek holds it from the new Position to the output's Flush, so no sector
//    of the old position reaches the output after the Flush and none of the
//    target before it.
//  - nobody reads the drive, waits or shows a message while holding it.
// Having left the lock, Stop and a seek signal the reader's wake event, so its
// waits for room in the output, or for the output to drain, end at once; the
// time-outs of those waits remain as the polls of the output.
#pragma once

#include <cstdint>
#include <string>

#include "host_api/host_records.h"

class TDeEmphasis;
struct TReaderJob;

// Host's thread.

// Play's last step before it starts the reader: Running set.
void StartStream();
// Stop's first step: the reader calls the host no more and leaves its waits.
void StopStream();
// A seek: the reader's next block starts at position (LBA), and the host's
// output drops what it holds and counts its time from flush_ms.
void SeekStream(In_Module& host, uint32_t position, int flush_ms);
// After Stop gave up waiting for the reader: true when the thread takes over
// the job's buffer and device, false when it had already finished with them.
bool HandOverJob(TReaderJob& job);

// Reader thread.

// The position of the next block, taking any seek (after_seek then set);
// false once Stop has come.
bool TakeBlockStart(const TReaderJob& job, uint32_t& position, bool& after_seek);
// Hands the block read at position to the host one sector at a time, waiting
// for room in the output; drops the rest of it when Stop or a seek comes.
// With a filter, every sector passes through it first, once, so that the
// visualisation, the DSP and the output all get the filtered samples.
void DeliverBlock(const TReaderJob& job, uint32_t position, uint32_t count, TDeEmphasis* filter);
// After a block was delivered: the next one follows it, unless a seek came.
void MoveOnAfterBlock(const TReaderJob& job, uint32_t position, uint32_t count);

// The whole track is with the output: waits until it has played and tells the
// host. True when a seek came meanwhile and the reader is to read on.
bool AwaitEndOfTrack(const TReaderJob& job);
// After a read error: the message (if any), then the host is asked to stop,
// unless Stop has come meanwhile.
void EndFatally(const TReaderJob& job, const std::string& message);
