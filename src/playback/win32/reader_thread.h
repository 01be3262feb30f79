// The reader thread of a playing track: reads the track in blocks through the
// prepared interface and hands every sector to the host's visualisation, DSP
// and output; follows seeks; tells the host when the track has played out, or
// sends it the Stop command after a read error it cannot pass over.
//
// The thread owns the track's reader and shares only Running, Position and
// SeekRequested with the host's thread, by the rules of reader_handoff.h.
// It holds a reference on this module, so that a host unloading the plug-in
// never pulls code from under it.
#pragma once

#include <windows.h>

#include <memory>

#include "host_api/host_records.h"
#include "playback/track_reader.h"

// Starts the reader thread of the track that the play setup prepared (the
// playback state filled, Running set) at the system's thread priority level
// given, handing it the prepared reader; keeps its handle in
// ReaderThreadHandle. The reader feeds host's output, visualisation and DSP,
// de-emphasised when deemphasis is set. False when no thread could be made;
// the reader is then still the caller's.
bool StartReaderThread(In_Module& host, int priority, std::unique_ptr<TTrackReader>& reader, bool deemphasis);

// Ends the reader after Running was cleared: waits for it at most timeout_ms
// and closes ReaderThreadHandle. A reader still inside a device request by
// then is not killed: it takes over its job (the track reader with its
// buffer and drive) and releases it when its request returns, touching
// nothing else.
void EndReaderThread(DWORD timeout_ms);

// Ends the current reader's wait for the output at once; host's thread only,
// nothing when no reader runs.
void WakeReader();
