// The reader thread of a playing track: reads the track in blocks through the
// prepared interface and hands every sector to the host's visualisation, DSP
// and output; follows seeks; tells the host when the track has played out, or
// sends it the Stop command after a read error it cannot pass over.
//
// The thread works on a copy of the playback state taken when it starts and
// shares only Running, Position and SeekRequested with the host's thread, by
// the rules of reader_handoff.h.
// It holds a reference on this module, so that a host unloading the plug-in
// never pulls code from under it.
#pragma once

#include <windows.h>

#include "host_api/host_records.h"

// Starts the reader of the track that the play setup prepared (the playback
// state filled, Running set) at the system's thread priority level given;
// keeps its handle in ReaderThreadHandle. The reader feeds host's output,
// visualisation and DSP. False when no thread could be made.
bool StartReaderThread(In_Module& host, int priority);

// What the caller may release once the reader has been ended.
struct TReaderRelease {
  bool buffer = true;  // false: a request that never completed may still write into it
  bool device = true;  // false: the reader still uses the handle and closes it itself
};

// Ends the reader after Running was cleared: waits for it at most timeout_ms
// and closes ReaderThreadHandle. A reader still inside a device request by
// then is not killed: it takes over the buffer and the device handle and
// releases them when its request returns, touching nothing else.
TReaderRelease EndReaderThread(DWORD timeout_ms);

// Ends the current reader's wait for the output at once; host's thread only,
// nothing when no reader runs.
void WakeReader();
